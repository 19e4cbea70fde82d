#include "connection_point.h"

#include <new>

#include "snapshot_enum.h"

namespace tintra {

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IConnectionPoint*>(this);
  return S_OK;
}

STDMETHODIMP_(ULONG) ConnectionPoint::AddRef() { return container_->AddRef(); }
STDMETHODIMP_(ULONG) ConnectionPoint::Release() { return container_->Release(); }

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = event_iid_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  IDispatch* events = nullptr;
  if (FAILED(sink->QueryInterface(event_iid_, reinterpret_cast<void**>(&events))) || events == nullptr)
    return CONNECT_E_CANNOTCONNECT;
  try {
    sinks_.emplace_back(next_cookie_, events);
  } catch (const std::bad_alloc&) {
    events->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = next_cookie_++;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      IDispatch* sink = it->second;
      sinks_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  *connections = nullptr;
  try {
    std::vector<CONNECTDATA> current;
    current.reserve(sinks_.size());
    for (const auto& entry : sinks_) current.push_back({entry.second, entry.first});
    return CSnapshotEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA>::Create(std::move(current),
                                                                                      connections);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT EnumerateOnePoint(IConnectionPoint* point, IEnumConnectionPoints** points) {
  if (points == nullptr) return E_POINTER;
  *points = nullptr;
  try {
    return CSnapshotEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*>::Create({point},
                                                                                                      points);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void ConnectionPoint::FireDispatch(DISPID member) {
  // A sink may unadvise (itself or others) during the call, so the call runs over a counted copy.
  std::vector<IDispatch*> targets;
  try {
    targets.reserve(sinks_.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (const auto& entry : sinks_) {
    entry.second->AddRef();
    targets.push_back(entry.second);
  }
  for (IDispatch* sink : targets) {
    DISPPARAMS no_arguments = {nullptr, nullptr, 0, 0};
    sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &no_arguments, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

void ConnectionPoint::DisconnectAll() {
  std::vector<std::pair<DWORD, IDispatch*>> sinks;
  sinks.swap(sinks_);
  for (auto& entry : sinks) entry.second->Release();
}

}  // namespace tintra
