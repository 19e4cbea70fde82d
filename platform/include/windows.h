// Stand-in for the system header of this name: the platform layer's declarations.
#pragma once

#include <platform/stand_in.h>
