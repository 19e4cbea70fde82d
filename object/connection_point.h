// A connection-point container with exactly one connection point, for one outgoing dispatch
// interface. The point is part of its container: its AddRef and Release count on the container,
// so a client holding the point keeps the container alive.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <utility>
#include <vector>

namespace tintra {

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, const IID& event_iid)
      : container_(container), event_iid_(event_iid) {}
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  STDMETHOD(GetConnectionInterface)(IID* iid) override;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override;
  STDMETHOD(Unadvise)(DWORD cookie) override;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) override;

  // Calls method `member` (no arguments, no result) on every connected sink in the order they
  // connected. A sink's failure is ignored and does not stop the others.
  void FireDispatch(DISPID member);

  // Releases every sink (the container is going away).
  void DisconnectAll();

  std::size_t SinkCount() const { return sinks_.size(); }

 private:
  IConnectionPointContainer* container_;  // not counted: the point is part of it
  IID event_iid_;
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  DWORD next_cookie_ = 1;
};

// An enumerator over the container's one point.
HRESULT EnumerateOnePoint(IConnectionPoint* point, IEnumConnectionPoints** points);

template <const IID* EventIid>
class ConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override {
    return EnumerateOnePoint(&point_, points);
  }

  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (riid != *EventIid) return CONNECT_E_NOCONNECTION;
    point_.AddRef();
    *point = &point_;
    return S_OK;
  }

 protected:
  ConnectionPointContainerImpl() : point_(this, *EventIid) {}
  ~ConnectionPointContainerImpl() = default;

  ConnectionPoint& EventPoint() { return point_; }

 private:
  ConnectionPoint point_;
};

}  // namespace tintra
