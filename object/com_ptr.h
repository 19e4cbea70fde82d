// A counted interface reference. Taking its address for an out-parameter is allowed only while it
// is empty: overwriting a live pointer through & would leak that reference silently.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tintra {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* pointer) : pointer_(pointer) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    if (this != std::addressof(other)) {
      T* previous = pointer_;
      pointer_ = other.pointer_;
      if (pointer_ != nullptr) pointer_->AddRef();
      if (previous != nullptr) previous->Release();
    }
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Reset();
      pointer_ = other.pointer_;
      other.pointer_ = nullptr;
    }
    return *this;
  }

  // Takes over a reference the caller already owns.
  void Attach(T* pointer) {
    Reset();
    pointer_ = pointer;
  }
  // Gives up the reference without releasing it.
  T* Detach() {
    T* pointer = pointer_;
    pointer_ = nullptr;
    return pointer;
  }
  void Reset() {
    T* previous = pointer_;
    pointer_ = nullptr;
    if (previous != nullptr) previous->Release();
  }

  T** operator&() {
    if (pointer_ != nullptr) {
      std::fputs("ComPtr: address of a live pointer taken; its reference would leak\n", stderr);
      std::abort();
    }
    return &pointer_;
  }

  // Hands a new reference to an out-parameter (which may be null: then nothing happens).
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = pointer_;
    if (pointer_ != nullptr) pointer_->AddRef();
    return S_OK;
  }

  // Asks for another interface; pass the address of an empty ComPtr<Q> (or a plain Q*).
  template <class Q>
  HRESULT As(REFIID iid, Q** out) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (pointer_ == nullptr) return E_POINTER;
    return pointer_->QueryInterface(iid, reinterpret_cast<void**>(out));
  }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  T* pointer_ = nullptr;
};

}  // namespace tintra
