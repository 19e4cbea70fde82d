// The words behind a failure code of the registry, activation and module-loading functions.
// Those functions keep the Windows signatures and return only a code; each failure also leaves,
// for the calling thread, a description that names the file or module it is about and says what
// is wrong, with the code beside the words. Our own programs print it next to their message.
#pragma once

#include <platform/automation.h>

// The description of this thread's last registry, activation or module-loading failure, when
// that failure ended with code: its Win32 error (LSTATUS, GetLastError), the same error as an
// HRESULT (HRESULT_FROM_WIN32), or its HRESULT. nullptr when the last failure had another code,
// so that an old description is never shown beside a newer failure. The text is UTF-8 and stays
// valid until the thread's next failure.
PLATFORM_API const char *PlatformFailureText(LONG code);
