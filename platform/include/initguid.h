// Stand-in for the system header of this name: from here on, DEFINE_GUID defines the constant
// instead of only declaring it. Deliberately without an include guard, as with the system's
// header, so that it works after other headers have already declared their GUIDs.
#define INITGUID
#include <platform/base.h>

#undef DEFINE_GUID
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  EXTERN_C __attribute__((visibility("default"))) const GUID name;   \
  EXTERN_C const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
