#pragma once

#include "../interface/AaxInterface.h"

namespace vantrel::aax
{
/**
    Describes the module's one effect into the host's collection: names, category,
    the creators of the window and instance objects, and one component for every pair
    of main input and output formats that the processor accepts and the host supports.
    Reads all of it off a temporary processor made as it would be for an AAX instance.

    The host may be null, in which case every format counts as supported.
*/
Result describeEffect (Collection& collection, const HostServices* host);
} // namespace vantrel::aax
