/* Everything of the CLAP 1.2.0 interface that the module and its test hosts use. */
#pragma once

#include "clap_core.h"
#include "clap_events.h"
#include "clap_process.h"
#include "clap_stream.h"
#include "clap_ext_ports.h"
#include "clap_ext_params.h"
#include "clap_ext_state.h"
#include "clap_ext_engine.h"
#include "clap_ext_track_info.h"
#include "clap_ext_gui.h"
#include "clap_ext_host_support.h"
