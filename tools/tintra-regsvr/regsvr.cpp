// tintra-regsvr [/u|-u] [/s|-s] MODULE, tintra-regsvr --help, tintra-regsvr --version
// Loads MODULE and calls its DllRegisterServer (or, with /u, DllUnregisterServer). /s keeps the
// success message quiet; failures are always reported on stderr. The exit code tells which step
// failed.
#include "regsvr.h"

#include <objbase.h>

#include <cstdio>

#include "tintra_version.h"

namespace {

// On standard output when asked for, on standard error after a mistake.
void PrintUsage(FILE *to = stderr) {
  std::fprintf(to,
               "usage: tintra-regsvr [/u|-u] [/s|-s] MODULE\n"
               "  registers MODULE (calls its DllRegisterServer)\n"
               "  /u, -u     unregisters it instead (calls DllUnregisterServer)\n"
               "  /s, -s     prints nothing on success\n"
               "  --help     shows this text (also /?, /h, -h)\n"
               "  --version  shows the program's version\n");
}

// Matches exactly two characters, a slash or dash and the letter in either case. The letter must
// be passed in lower case, since its capital is computed from it: 'u' - 'a' + 'A' is 'U'.
bool IsOption(const std::basic_string<OLECHAR> &text, char letter) {
  if (text.size() != 2 || (text[0] != '/' && text[0] != '-')) return false;
  return text[1] == static_cast<OLECHAR>(letter) || text[1] == static_cast<OLECHAR>(letter - 'a' + 'A');
}

}  // namespace

// Reads all arguments first, so a usage mistake ends the run before COM starts or a module is
// loaded. After that the steps nest: COM, library, entry point. A failure inside sets exitCode
// rather than returning, so that whatever was acquired is still released on the way out.
int RunRegSvr(const std::vector<CommandArgument> &arguments) {
  bool unregister = false;
  bool silent = false;
  const CommandArgument *module = nullptr;
  // Options may stand before or after the module, and repeating one changes nothing. Help, version
  // and mistakes return at once, so the first of them in the order given decides.
  for (const CommandArgument &argument : arguments) {
    if (IsOption(argument.text, 'u')) {
      unregister = true;
    } else if (IsOption(argument.text, 's')) {
      silent = true;
    } else if (IsOption(argument.text, 'h') || argument.text == OLESTR("/?") || argument.text == OLESTR("--help")) {
      PrintUsage(stdout);
      return kExitSuccess;
    } else if (argument.text == OLESTR("--version")) {
      std::printf("tintra-regsvr (%s) %s\n", TINTRA_PROJECT_NAME, TINTRA_VERSION);
      return kExitSuccess;
    } else if (!argument.text.empty() && (argument.text[0] == '/' || argument.text[0] == '-') &&
               (argument.text.size() == 2 || argument.text[1] == '-')) {
      // Only two-character arguments, or those with a dash second, count as unknown options. "-x"
      // and "--foo" end here, while a path such as "/usr/lib/x.so" goes on to be taken as the
      // module.
      std::fprintf(stderr, "tintra-regsvr: unknown option %s\n", argument.display.c_str());
      PrintUsage();
      return kExitUsage;
    } else if (module) {
      // Checked before the empty name, so an empty argument after a module is reported here as a
      // second one.
      std::fprintf(stderr, "tintra-regsvr: only one module at a time (%s, %s)\n", module->display.c_str(),
                   argument.display.c_str());
      PrintUsage();
      return kExitUsage;
    } else if (argument.text.empty()) {
      std::fprintf(stderr, "tintra-regsvr: empty module name\n");
      PrintUsage();
      return kExitUsage;
    } else {
      // Points into the caller's vector, which must stay unchanged until the run ends.
      module = &argument;
    }
  }
  if (!module) {
    PrintUsage();
    return kExitUsage;
  }
  const char *entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const char *name = module->display.c_str();

  // S_FALSE, for COM already initialized on this thread, passes as success and needs the matching
  // CoUninitialize too.
  const HRESULT initialized = CoInitialize(nullptr);
  if (FAILED(initialized)) {
    std::fprintf(stderr, "tintra-regsvr: CoInitialize failed with error code 0x%08X.\n",
                 static_cast<unsigned>(initialized));
    return kExitInitializeFailed;
  }
  int exitCode = kExitSuccess;
  HMODULE library = LoadLibraryW(module->text.c_str());
  if (!library) {
    // Read straight after the load, before another call can overwrite it.
    const DWORD error = GetLastError();
    const std::string why = FailureText(static_cast<LONG>(error));
    if (why.empty()) {
      std::fprintf(stderr, "The module \"%s\" failed to load (error %u).\n", name, static_cast<unsigned>(error));
    } else {
      std::fprintf(stderr, "The module \"%s\" failed to load: %s.\n", name, why.c_str());
    }
    exitCode = kExitLoadFailed;
  } else {
    // By way of the generic function type, which converts to any other without complaint.
    auto entry = reinterpret_cast<RegistrationEntry>(reinterpret_cast<void (*)()>(GetProcAddress(library, entryName)));
    if (!entry) {
      std::fprintf(stderr, "The module \"%s\" was loaded but the entry-point %s was not found.\n", name, entryName);
      exitCode = kExitEntryPointMissing;
    } else {
      std::string outcome;
      const HRESULT result = CallRegistrationEntry(entry, unregister, outcome);
      if (FAILED(result)) {
        const std::string why = FailureText(result);
        std::fprintf(stderr, "The module \"%s\" was loaded but the call to %s failed with error code 0x%08X%s%s.\n",
                     name, entryName, static_cast<unsigned>(result), why.empty() ? "" : ": ", why.c_str());
        // Set for any failed HRESULT from the platform's wrapper, not only one the entry returned.
        exitCode = kExitEntryPointFailed;
      } else if (!silent) {
        std::printf("%s in %s succeeded: %s.\n", entryName, name, outcome.c_str());
      }
    }
    // The entry pointer is dead after this, so the call must be over. Unloading before
    // CoUninitialize lets the module's own cleanup still find COM running.
    FreeLibrary(library);
  }
  CoUninitialize();
  return exitCode;
}
