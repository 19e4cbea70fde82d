// A module that is no server: it exports none of the server entry points.
#include <windows.h>

STDAPI_(int) ActivationTestBareModule() { return 1; }
