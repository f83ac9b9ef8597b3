#pragma once

#include "../interface/AaxInterface.h"

#include <string>

namespace vantrel::aax::host
{
/** Names for what a host prints. */
std::string toString (StemFormat format);
std::string toString (Property property);
std::string toString (Result result);

/** A four-character code as its characters, e.g. "jcbb". */
std::string fourCharText (std::uint32_t code);

/** A value as 0x followed by 8 upper-case hex digits. */
std::string hex32 (std::uint32_t value);
} // namespace vantrel::aax::host
