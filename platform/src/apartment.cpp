// CoInitialize(Ex)/CoUninitialize: a per-thread count, and the kind of apartment the first call
// chose. Every object lives on the thread that created it; there is no marshalling between
// apartments, so the thread is the apartment.
#include <platform/activation.h>

#include "apartment.h"

namespace {

struct ThreadApartment {
  unsigned count = 0;
  platform_apartment::Kind kind = platform_apartment::Kind::None;
};

thread_local ThreadApartment apartment;

}  // namespace

namespace platform_apartment {

Kind CurrentKind() { return apartment.count > 0 ? apartment.kind : Kind::None; }

}  // namespace platform_apartment

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  constexpr DWORD known = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (dwCoInit & ~known) return E_INVALIDARG;
  const auto kind = (dwCoInit & COINIT_APARTMENTTHREADED) ? platform_apartment::Kind::SingleThreaded
                                                           : platform_apartment::Kind::MultiThreaded;
  if (apartment.count > 0) {
    if (apartment.kind != kind) return RPC_E_CHANGED_MODE;  // the count is not taken
    ++apartment.count;
    return S_FALSE;
  }
  apartment.kind = kind;
  apartment.count = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (apartment.count > 0) --apartment.count;
}
