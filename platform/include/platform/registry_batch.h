// Beyond the Windows functions: one registration as one change of the registry file. (The file's
// name, for messages, is PlatformGetRegistryFile in <platform/activation.h>.)
//
// A module's DllRegisterServer makes many Reg* calls. Inside a batch, those of the calling thread
// change the content in memory only (the thread's own reads see the changes), and the commit
// writes the result as one replacement of the file, so that no reader ever sees half a
// registration and a registration that fails changes nothing. The batch holds the writers' lock
// from its beginning to its end: other threads and processes still read the previous content,
// and their writes wait for the commit. A batch cannot begin on a file that cannot be read or
// parsed, which is never replaced.
#pragma once

#include <platform/automation.h>

// Begins the calling thread's batch, or joins the one it is in (each begin needs its own commit
// or the abort). Fails with the file's failure (see PlatformFailureText).
PLATFORM_API LSTATUS PlatformRegistryBeginBatch(void);
// Ends the batch; the outermost commit writes the file, unless the content is what the file
// already held, and sets *written (may be null) to say which. ERROR_INVALID_HANDLE outside a
// batch.
PLATFORM_API LSTATUS PlatformRegistryCommitBatch(BOOL *written);
// Drops the batch and every change made in it; the file stays as it was.
PLATFORM_API void PlatformRegistryAbortBatch(void);
