#include "activation.h"

#include "client_text.h"
#include "failure.h"
#include "registry_hint.h"

namespace kro {
namespace {

const char kProgId[] = "TintraSrvr.Tintra";

bool IsNotRegistered(HRESULT hr) { return hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG; }

// The class is missing from the registry: which registry was read and how to fill it.
Failure NotRegistered(HRESULT hr) {
  return Failure(kNotSetUp, std::string(kProgId) + " is not registered (" + HresultString(hr) + ") in " +
                                RegistryInWords() + ".\nRegister the module with: tintra-regsvr MODULE (MODULE: the path of " +
                                kModuleFile + ")");
}

// What the platform said about a failed look-up or activation: which file or module, and why.
std::string ActivationWords(HRESULT hr) {
  const std::string words = ActivationFailureWords(hr);
  return words.empty() ? std::string() : "\n    " + words;
}

}  // namespace

Apartment::Apartment() {
  if (FAILED(CoInitialize(nullptr))) throw Failure(kNotSetUp, "CoInitialize failed");
}

Apartment::~Apartment() { CoUninitialize(); }

Ref<ITintra> CreateTintra() {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(FromConsole(kProgId).c_str(), &clsid);
  if (IsNotRegistered(hr)) throw NotRegistered(hr);
  if (FAILED(hr)) {
    throw Failure(kNotSetUp, std::string(kProgId) + " could not be looked up (" + HresultString(hr) + ") in " +
                                 RegistryInWords() + "." + ActivationWords(hr));
  }
  Ref<ITintra> tintra;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, tintra.PutVoid());
  if (IsNotRegistered(hr)) throw NotRegistered(hr);  // the ProgID is there, its class is not
  if (FAILED(hr)) {
    Failure failure = CallFailure("creating " + std::string(kProgId), hr);
    throw Failure(kNotSetUp, failure.what() + ActivationWords(hr));
  }
  return tintra;
}

}  // namespace kro
