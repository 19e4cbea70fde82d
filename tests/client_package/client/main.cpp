// Creates the root by its ProgID through the installed package and checks what a client sees:
// the object, and a refused call's error information. Exit status 0 when all is as expected.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include <TintraSrvr.h>

namespace {

std::string Narrow(const OLECHAR* text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text)
    narrow += static_cast<unsigned>(*text) < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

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

  IErrorInfo* info = nullptr;
  std::string description, source;
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = Narrow(text);
    SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(info->GetSource(&text))) source = Narrow(text);
    SysFreeString(text);
    info->Release();
  }
  failures += Check(description == "SDK Command Error\n--cannot execute now\n--check context",
                    "error description from GetErrorInfo");
  failures += Check(source == "TintraSrvr.Tintra.1", "error source is the registered ProgID");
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
