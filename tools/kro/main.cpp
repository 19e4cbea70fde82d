// kro: creates the root object by its ProgID and shows what a client sees of it.
//   kro [info]    activation, the interface's names and DISPIDs, and the getters' answers
//   kro --help, kro --version
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TintraSrvr.h"
#include "client_text.h"
#include "registry_hint.h"
#include "tintra_version.h"

namespace {

const char kProgId[] = "TintraSrvr.Tintra";

const char kHelp[] =
    "usage: kro [info]\n"
    "Creates the root object TintraSrvr.Tintra through the registry and shows what a client sees of it.\n"
    "  info       (the default) the activation, the interface's names and DISPIDs, the getters' answers\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's version and exit\n"
    "The module must be registered first: tintra-regsvr MODULE.\n";

// The class is missing from the registry: say which registry was read and how to fill it.
void PrintNotRegistered(HRESULT hr) {
  std::fprintf(stderr,
               "kro: %s is not registered (%s) in %s.\n"
               "Register the module with: tintra-regsvr MODULE (MODULE: the path of %s)\n",
               kProgId, kro::HresultString(hr).c_str(), kro::RegistryInWords().c_str(), kro::kModuleFile);
}

// What the platform said about a failed look-up or activation: which file or module, and why.
void PrintActivationWords(HRESULT hr) {
  const std::string words = kro::ActivationFailureWords(hr);
  if (!words.empty()) std::fprintf(stderr, "    %s\n", words.c_str());
}

bool IsNotRegistered(HRESULT hr) { return hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG; }

void PrintIndented(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) std::printf("    %s\n", line.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void PrintFailure(const char* what, HRESULT hr) {
  std::printf("%s: failed %s\n", what, kro::HresultString(hr).c_str());
  const kro::ErrorText error = kro::TakeErrorText();
  PrintIndented(error.description);
  if (!error.source.empty()) std::printf("    (source %s)\n", error.source.c_str());
}

void ShowDispatchNames(IDispatch* dispatch) {
  const OLECHAR* names[] = {OLESTR("Kros"), OLESTR("SetConfiguration"), OLESTR("AutoConnect"), OLESTR("SingleKro")};
  std::printf("late binding, names -> DISPIDs:\n");
  for (const OLECHAR* name : names) {
    LPOLESTR one[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, one, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
      std::printf("    %-18s %ld\n", kro::ToConsole(name).c_str(), static_cast<long>(id));
    } else {
      std::printf("    %-18s %s\n", kro::ToConsole(name).c_str(), kro::HresultString(hr).c_str());
    }
  }
}

void ShowLateBoundGet(IDispatch* dispatch, const OLECHAR* name) {
  LPOLESTR one[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(dispatch->GetIDsOfNames(IID_NULL, one, 1, LOCALE_USER_DEFAULT, &id))) return;
  DISPPARAMS no_arguments = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception;
  std::memset(&exception, 0, sizeof exception);
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &no_arguments, &result,
                                      &exception, nullptr);
  const std::string label = "late-bound get " + kro::ToConsole(name);
  if (hr == DISP_E_EXCEPTION) {
    std::printf("%s: DISP_E_EXCEPTION, scode %s\n", label.c_str(), kro::HresultString(exception.scode).c_str());
    PrintIndented(kro::ToConsole(exception.bstrDescription));
    if (exception.bstrSource != nullptr) std::printf("    (source %s)\n", kro::ToConsole(exception.bstrSource).c_str());
  } else {
    std::printf("%s: %s\n", label.c_str(), kro::HresultString(hr).c_str());
  }
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  VariantClear(&result);
}

int Info() {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid);
  if (IsNotRegistered(hr)) {
    PrintNotRegistered(hr);
    return 1;
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "kro: %s could not be looked up (%s) in %s.\n", kProgId, kro::HresultString(hr).c_str(),
                 kro::RegistryInWords().c_str());
    PrintActivationWords(hr);
    return 1;
  }
  std::printf("ProgID %s -> CLSID %s\n", kProgId, kro::GuidString(clsid).c_str());

  ITintra* tintra = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, reinterpret_cast<void**>(&tintra));
  if (IsNotRegistered(hr)) {
    PrintNotRegistered(hr);  // the ProgID is there, its class is not
    return 1;
  }
  if (FAILED(hr)) {
    PrintFailure("CoCreateInstance", hr);
    PrintActivationWords(hr);
    return 1;
  }
  std::printf("created Tintra, interface ITintra %s\n", kro::GuidString(IID_ITintra).c_str());

  IKros* kros = nullptr;
  hr = tintra->get_Kros(&kros);
  if (SUCCEEDED(hr)) {
    std::printf("Kros: a collection\n");
    kros->Release();
  } else {
    PrintFailure("Kros", hr);
  }
  IKro* kro = nullptr;
  hr = tintra->get_SingleKro(&kro);
  if (SUCCEEDED(hr)) {
    std::printf("SingleKro: an instrument\n");
    kro->Release();
  } else {
    PrintFailure("SingleKro", hr);
  }

  IDispatch* dispatch = nullptr;
  if (SUCCEEDED(tintra->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
    ShowDispatchNames(dispatch);
    ShowLateBoundGet(dispatch, OLESTR("Kros"));
    dispatch->Release();
  }
  tintra->Release();
  return 0;
}

int Usage(const char* mistake) {
  std::fprintf(stderr, "kro: unexpected argument '%s'\nusage: kro [info]\nTry 'kro --help'.\n", mistake);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* command = argc > 1 ? argv[1] : "info";
  if (argc > 2) return Usage(argv[2]);
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (std::strcmp(command, "--version") == 0) {
    std::printf("kro (%s) %s\n", TINTRA_PROJECT_NAME, TINTRA_VERSION);
    return 0;
  }
  if (std::strcmp(command, "info") != 0) return Usage(command);
  if (FAILED(CoInitialize(nullptr))) {
    std::fprintf(stderr, "kro: CoInitialize failed\n");
    return 1;
  }
  const int status = Info();
  CoUninitialize();
  return status;
}
