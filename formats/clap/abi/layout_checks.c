/* Compiles the interface as C and checks its layout there. */
#include "clap_layout_checks.h"
