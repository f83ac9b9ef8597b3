// Force-included ahead of the framework's graphics module in MinGW builds. windows.h has
// already declared the JPEG library's `boolean` globally, so the library's header skips its
// own; the framework then looks for it in its JPEG namespace, which only its bundled copy
// fills for GCC. The same type, declared where the framework looks.
#pragma once

namespace juce::jpeglibNamespace
{
using boolean = unsigned char;
}
