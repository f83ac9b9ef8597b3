// This project's stand-in for the AAX host interface.
//
// The AAX SDK is not public, so this is not its ABI and copies none of it: it is the least
// that our module and our own hosts (the test host, the inspector) must agree on to carry
// what an AAX host sees of the plug-in: the seven ACF entry points, the effect description,
// the parameters, the state chunks and the set-signal-latency service. The values of every
// enumeration in these headers are this layer's own.
//
// The boundary is a set of abstract classes with no data and no code, plus C-linkage entry
// points, so a host compiles against this header alone and never links the plug-in's code.
// Objects cross it only as pointers; whoever creates an object also destroys it (release()).
// No exception crosses it.
#pragma once

#include "AaxEntryPoints.h"
#include "AaxHost.h"
#include "AaxPlugin.h"
#include "AaxTypes.h"
