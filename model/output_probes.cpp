#include "output_probes.h"

#include <utility>

#include "model/automation_text.h"
#include "model/instrument_link.h"

namespace tintra {

namespace {

// "OPR" is answered by a result field alone.
constexpr LONG kOutputProbesReplyBytes = 5;

OLECHAR DigitOf(LONG number) { return static_cast<OLECHAR>(OLESTR('0') + number); }

}  // namespace

COutputProbes::COutputProbes(std::shared_ptr<InstrumentContext> context) : Context(std::move(context)) {}

HRESULT COutputProbes::FinalConstruct() { return Context ? S_OK : E_INVALIDARG; }

void COutputProbes::SetProbe(LONG number, ComObject<CProbe>* probe) {
  if (number < 1 || number > kProbeCount) return;
  ProbeObjs[number - 1] = ObjectPtr<CProbe>(probe);
}

std::string COutputProbes::OutputProbeListText() const {
  std::string list;
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (Selected[number - 1] == 1) list += static_cast<char>('0' + number);
  }
  return list;
}

HRESULT COutputProbes::SendOutputProbes() {
  Reply reply;
  return ExchangeOneLine(Context->Port(), *this, CommandText("OPR").Text(OutputProbeListText()),
                         kOutputProbesReplyBytes, reply);
}

// The probe is a member as soon as it is entered: when the list cannot be sent it stays one, with
// its values and output flag as they were, while the instrument keeps its previous list.
HRESULT COutputProbes::JoinProbe(LONG number, Joining how) {
  CProbe& probe = *ProbeObjs[number - 1].Get();
  ComPtr<IProbe> reference;
  HRESULT hr = ProbeObjs[number - 1]->QueryInterface(IID_IProbe, reinterpret_cast<void**>(&reference));
  if (FAILED(hr)) return Fail(ObjectDetail::kInterfaceRefused, hr);
  Items()[probe.GetDefaultID()] = std::move(reference);
  Selected[number - 1] = 1;
  hr = SendOutputProbes();
  if (FAILED(hr)) return hr;
  if (how == Joining::ByHost) probe.ResetValues();
  if (how == Joining::ByHost || number == 1) probe.SetOutput(1);
  return S_OK;
}

void COutputProbes::Empty(bool clearOutputFlags) {
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (clearOutputFlags && Selected[number - 1] == 1 && ProbeObjs[number - 1]) ProbeObjs[number - 1]->SetOutput(0);
  }
  Items().clear();
  Selected.fill(0);
}

STDMETHODIMP COutputProbes::Add(BSTR ProbeIDVal) {
  return Guarded([&]() -> HRESULT {
    if (ProbeIDVal == nullptr) return Fail(ServerDetail::kInvalidProbeId);
    if (IsClone == 1) return Fail(ServerDetail::kCannotExecuteNow);
    const IdText id = TextOf(ProbeIDVal);
    for (LONG number = 1; number <= kProbeCount; ++number) {
      const ObjectPtr<CProbe>& probe = ProbeObjs[number - 1];
      if (!probe) continue;
      if (!IdsEqual(Context->ProbeAliasTable().GetID(number), id) && !IdsEqual(probe->GetDefaultID(), id)) continue;
      if (Selected[number - 1] == 1) return S_OK;
      return JoinProbe(number, Joining::ByHost);
    }
    return Fail(ServerDetail::kInvalidProbeId);
  });
}

// The emptying step leaves the output flags alone: every connected probe gets its flag again as
// it joins.
STDMETHODIMP COutputProbes::AddAll() {
  return Guarded([&]() -> HRESULT {
    if (IsClone == 1) return Fail(ServerDetail::kCannotExecuteNow);
    Empty(false);
    for (LONG number = 1; number <= kProbeCount; ++number) {
      if (!ProbeObjs[number - 1]) continue;
      const HRESULT hr = JoinProbe(number, Joining::ByHost);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

STDMETHODIMP COutputProbes::RemoveAll() {
  return Guarded([&]() -> HRESULT {
    if (IsClone == 1) return Fail(ServerDetail::kCannotExecuteNow);
    Empty(true);
    return S_OK;
  });
}

STDMETHODIMP COutputProbes::Clone(IOutputProbes** CloneVal) {
  return Guarded([&]() -> HRESULT {
    if (CloneVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *CloneVal = nullptr;
    if (IsClone == 1) return Fail(ServerDetail::kCannotExecuteNow);
    ObjectPtr<COutputProbes> copy;
    HRESULT hr = MakeObject(&copy, Context);
    if (FAILED(hr)) return Fail(ObjectDetail::kCreationFailed, hr);
    ComPtr<IOutputProbes> copyReference;
    hr = copy->QueryInterface(IID_IOutputProbes, reinterpret_cast<void**>(&copyReference));
    if (FAILED(hr)) return Fail(ObjectDetail::kInterfaceRefused, hr);
    copy->IsClone = 1;
    for (LONG number = 1; number <= kProbeCount; ++number) {
      if (Selected[number - 1] != 1 || !ProbeObjs[number - 1]) continue;
      ObjectPtr<CProbe> member;
      hr = MakeObject(&member, Context);
      if (FAILED(hr)) return Fail(ObjectDetail::kCreationFailed, hr);
      member->CopyFrom(*ProbeObjs[number - 1].Get());
      hr = copy->AddClonedProbe(member.Get());
      if (FAILED(hr)) return hr;
    }
    *CloneVal = copyReference.Detach();
    return S_OK;
  });
}

HRESULT COutputProbes::AddClonedProbe(ComObject<CProbe>* probe) {
  ComPtr<IProbe> reference;
  const HRESULT hr = probe->QueryInterface(IID_IProbe, reinterpret_cast<void**>(&reference));
  if (FAILED(hr)) return Fail(ObjectDetail::kInterfaceRefused, hr);
  Items()[probe->GetDefaultID()] = std::move(reference);
  return S_OK;
}

// Emptied through RemoveAll, as a host would do it, so that a clone refuses this too.
HRESULT COutputProbes::SetFromList(const IdText& list) {
  return Guarded([&]() -> HRESULT {
    HRESULT hr = RemoveAll();
    if (FAILED(hr)) return hr;
    for (LONG number = 1; number <= kProbeCount; ++number) {
      if (list.find(DigitOf(number)) == IdText::npos) continue;
      if (!ProbeObjs[number - 1]) return Fail(ServerDetail::kProbeNotConnected);
      hr = JoinProbe(number, Joining::FromList);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

}  // namespace tintra
