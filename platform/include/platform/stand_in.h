// What every stand-in system header declares: the whole platform layer. The system spreads these
// names over many headers; here one header serves them all, so a source compiles whichever of
// them it includes.
#pragma once

#include <platform/base.h>
#include <platform/automation.h>
#include <platform/typeinfo.h>
#include <platform/activation.h>
