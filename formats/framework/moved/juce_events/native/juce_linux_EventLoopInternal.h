#pragma once

// Hook: the framework's run-loop internals where 7.0.5 kept them, for the sources that include
// them there (formats/clap). On the include path only for the releases that moved them
// (FrameworkHooks.cmake); formats/framework/EventLoopInternal.h is the one to include.

#include "../../../EventLoopInternal.h"
