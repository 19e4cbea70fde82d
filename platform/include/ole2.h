// Stand-in for the system header of this name: the platform layer's declarations.
#pragma once

#include <platform/base.h>
#include <platform/automation.h>
#if __has_include(<platform/typeinfo.h>)
#include <platform/typeinfo.h>
#endif
#if __has_include(<platform/activation.h>)
#include <platform/activation.h>
#endif
