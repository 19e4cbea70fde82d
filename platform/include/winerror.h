// Stand-in for the system header of this name: result and error codes.
#pragma once

#include <platform/base.h>
