// Creates the root by its ProgID through the installed package and checks what a client sees:
// the object, and a refused call's error information. Exit status 0 when all is as expected.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include <TintraSrvr.h>

#include "error_info_seen.h"

namespace {

int Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  return ok ? 0 : 1;
}

int Run() {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid))) return Check(false, "ProgID is registered");
  ITintra* tintra = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, reinterpret_cast<void**>(&tintra));
  if (FAILED(hr) || tintra == nullptr) return Check(false, "CoCreateInstance by ProgID");
  int failures = Check(true, "CoCreateInstance by ProgID");

  IKros* kros = nullptr;
  hr = tintra->get_Kros(&kros);
  failures += Check(hr == static_cast<HRESULT>(0x80040191) && kros == nullptr, "Kros before configuration is refused");

  const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
  failures += Check(seen.description == "SDK Command Error\n--cannot execute now\n--check context",
                    "error description from GetErrorInfo");
  failures += Check(seen.source == "TintraSrvr.Tintra.1", "error source is the registered ProgID");
  tintra->Release();
  return failures;
}

}  // namespace

int main() {
  if (FAILED(CoInitialize(nullptr))) return Check(false, "CoInitialize");
  const int failures = Run();
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}
