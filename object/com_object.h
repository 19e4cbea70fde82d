// The reference-counted object template. A class states its interface map, its construction
// step (FinalConstruct) and its release step (FinalRelease); the template supplies IUnknown, the
// module lock and activation:
//   1. allocate (E_OUTOFMEMORY on failure); 2. construct, taking a module lock for the object's
//   life; 3. run the construction step with the count held at one, so that interface requests
//   inside it cannot destroy the object; 4. on a failure code destroy it and return that,
//   otherwise hand it out with count 0 and S_OK (the creator's interface request takes the first
//   reference); 5. at count 0 run the release step, destroy the fields, drop the module lock.
// A success code other than S_OK from the step (S_FALSE, say) is success: the object lives, so
// that no creator can see a null object together with a success result.
// Objects live in one apartment, so the count is a plain integer.
//
// A class states an interface map (automation classes get theirs from AutomationObject):
//   class CThing : public ComObjectRoot, public IThing {
//    public:
//     static const InterfaceEntry<CThing>* InterfaceMap();  // {IID_IThing, ...}
//     HRESULT FinalConstruct();                             // optional
//     void FinalRelease();                                  // optional
//    protected:
//     explicit CThing(Arguments...);                        // whatever MakeObject is given
//   };
//   ObjectPtr<CThing> thing; MakeObject(&thing, arguments...);  // one step; dropping it frees it
// Inside the class, ask for interfaces through one of its bases, e.g.
// static_cast<IThing*>(this)->QueryInterface(...), since every base declares QueryInterface.
#pragma once

#include <windows.h>

#include <new>
#include <utility>

#include "com_ptr.h"
#include "module_state.h"

namespace tintra {

// One row of a class's interface map: the IID and how to reach that interface from the object.
// The first row is also the object's IUnknown.
template <class T>
struct InterfaceEntry {
  const IID* iid;
  IUnknown* (*cast)(T* self);
};

template <class T, class Itf>
IUnknown* InterfaceCast(T* self) {
  return static_cast<Itf*>(self);
}

// A map row for `iid` answered by the class's base `Itf` (for IDispatch, the dual interface).
template <class T, class Itf>
constexpr InterfaceEntry<T> MapEntry(const IID& iid) {
  return {&iid, &InterfaceCast<T, Itf>};
}

// Looks `riid` up in T's map (terminated by a row with a null iid).
template <class T>
HRESULT QueryInterfaceFromMap(T* self, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const InterfaceEntry<T>* map = T::InterfaceMap();
  IUnknown* found = nullptr;
  if (riid == IID_IUnknown) {
    found = map[0].cast(self);
  } else {
    for (const InterfaceEntry<T>* entry = map; entry->iid != nullptr; ++entry) {
      if (*entry->iid == riid) {
        found = entry->cast(self);
        break;
      }
    }
  }
  if (found == nullptr) return E_NOINTERFACE;
  found->AddRef();
  *object = found;
  return S_OK;
}

// Base of every server class: default construction and release steps, and the apartment check.
class ComObjectRoot {
 public:
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  // S_OK on the thread that created the object, RPC_E_WRONG_THREAD from any other.
  HRESULT CheckApartment() const {
    return GetCurrentThreadId() == apartment_thread_ ? S_OK : RPC_E_WRONG_THREAD;
  }

 protected:
  ComObjectRoot() : apartment_thread_(GetCurrentThreadId()) {}
  ~ComObjectRoot() = default;

 private:
  DWORD apartment_thread_;
};

namespace detail {

// Runs T's construction step with exceptions turned into HRESULTs.
template <class T>
HRESULT RunFinalConstruct(T& object) {
  try {
    return object.FinalConstruct();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

template <class T>
void RunFinalRelease(T& object) {
  try {
    object.FinalRelease();
  } catch (...) {
    // A release step has nobody to report to; the fields are destroyed regardless.
  }
}

// Allocates and constructs with exceptions turned into E_OUTOFMEMORY.
template <class Object, class... Args>
HRESULT Allocate(Object** created, Args&&... args) {
  try {
    *created = new (std::nothrow) Object(std::forward<Args>(args)...);
  } catch (...) {
    *created = nullptr;
  }
  return *created != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace detail

// A standalone object of class T.
template <class T>
class ComObject final : private ModuleLockHolder, public T {
 public:
  // Activation steps 1 to 4, T constructed from `args`: S_OK with *created at reference count 0,
  // or a failure code with *created null.
  template <class... Args>
  static HRESULT CreateInstance(ComObject** created, Args&&... args) {
    if (created == nullptr) return E_POINTER;
    *created = nullptr;
    ComObject* object = nullptr;
    HRESULT hr = detail::Allocate(&object, std::forward<Args>(args)...);
    if (FAILED(hr)) return hr;
    object->references_ = 1;
    hr = detail::RunFinalConstruct<T>(*object);
    --object->references_;  // a reference the step kept for itself still counts
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    object->constructed_ = true;
    *created = object;
    return S_OK;
  }

  ~ComObject() {
    if (constructed_) detail::RunFinalRelease<T>(*this);
  }

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    return QueryInterfaceFromMap<T>(this, riid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG remaining = --references_;
    if (remaining == 0) {
      references_ = 1;  // references taken and dropped inside the release step must not re-enter
      delete this;
    }
    return remaining;
  }

 private:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {}
  template <class Object, class... Args>
  friend HRESULT detail::Allocate(Object** created, Args&&... args);

  ULONG references_ = 0;
  bool constructed_ = false;
};

// A counted pointer to a T of the server's own making: its creator uses the class's own members
// through it, and whatever fails after the creation frees the object by letting it go.
template <class T>
using ObjectPtr = ComPtr<ComObject<T>>;

// Activation of a T constructed from `args`, in one step: on success *created holds the first
// reference, which the caller owns; on failure it is null and the failure code is returned.
// Pass the address of an empty ObjectPtr<T>:  ObjectPtr<CThing> thing; MakeObject(&thing, 5);
template <class T, class... Args>
HRESULT MakeObject(ComObject<T>** created, Args&&... args) {
  if (created == nullptr) return E_POINTER;
  *created = nullptr;
  ComObject<T>* object = nullptr;
  const HRESULT hr = ComObject<T>::CreateInstance(&object, std::forward<Args>(args)...);
  if (FAILED(hr)) return hr;
  object->AddRef();
  *created = object;
  return S_OK;
}

// Creates a T and asks it for `riid`; when the request fails the object is destroyed.
template <class T>
HRESULT CreateInstance(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComObject<T>* created = nullptr;
  HRESULT hr = ComObject<T>::CreateInstance(&created);
  if (FAILED(hr)) return hr;
  hr = created->QueryInterface(riid, object);
  if (FAILED(hr)) delete created;
  return hr;
}

// T as part of an aggregate: its interfaces delegate IUnknown to the outer object.
template <class T>
class ComContainedObject final : public T {
 public:
  explicit ComContainedObject(IUnknown* outer) : outer_(outer) {}

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return outer_->QueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return outer_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return outer_->Release(); }

  // The inner object's own interface lookup.
  HRESULT InnerQueryInterface(REFIID riid, void** object) { return QueryInterfaceFromMap<T>(this, riid, object); }

 private:
  IUnknown* outer_;  // not counted: the outer object owns the aggregate
};

// The inner, non-delegating IUnknown of an aggregated T; the only interface the outer object
// gets at creation.
template <class T>
class ComAggObject final : private ModuleLockHolder, public IUnknown {
 public:
  // Activation steps 1 to 4 for an aggregate part: S_OK with *created at reference count 0, or a
  // failure code with *created null.
  static HRESULT CreateInstance(IUnknown* outer, ComAggObject** created) {
    if (created == nullptr) return E_POINTER;
    *created = nullptr;
    if (outer == nullptr) return E_INVALIDARG;
    ComAggObject* object = nullptr;
    HRESULT hr = detail::Allocate(&object, outer);
    if (FAILED(hr)) return hr;
    object->references_ = 1;
    hr = detail::RunFinalConstruct<T>(object->contained_);
    --object->references_;
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    object->constructed_ = true;
    *created = object;
    return S_OK;
  }

  ~ComAggObject() {
    if (constructed_) detail::RunFinalRelease<T>(contained_);
  }

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return contained_.InnerQueryInterface(riid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG remaining = --references_;
    if (remaining == 0) {
      references_ = 1;
      delete this;
    }
    return remaining;
  }

 private:
  explicit ComAggObject(IUnknown* outer) : contained_(outer) {}
  template <class Object, class... Args>
  friend HRESULT detail::Allocate(Object** created, Args&&... args);

  ComContainedObject<T> contained_;
  ULONG references_ = 0;
  bool constructed_ = false;
};

}  // namespace tintra
