#pragma once

// Forced into the framework's VST3 wrapper on Windows only. The build renames its factory
// function, and our GetPluginFactory hands out a factory wrapping it; unmarked, the renamed
// function stays inside the module. A .def file cannot do this: MinGW's linker exports every
// function marked for export whatever the .def file lists.

#include <pluginterfaces/base/fplatform.h>

#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
