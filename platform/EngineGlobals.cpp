/*
 * Defines the one block of shared engine pointers and frame values.
 */
#include "platform/EngineGlobals.h"

EngineGlobals engine_globals;
