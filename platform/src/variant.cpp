// VARIANT life cycle: initialising, clearing (which frees what the variant owns) and copying.
#include <platform/automation.h>

static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void *), "VARIANT keeps the system's layout");
static_assert(offsetof(VARIANT, lVal) == 8, "the value follows the type tag and three reserved words");

namespace {

// Types whose value a VARIANT can hold and clear; anything else is refused as the platform does.
bool IsKnownType(VARTYPE vt) {
  if (vt & VT_BYREF) {
    vt &= static_cast<VARTYPE>(~VT_BYREF);
    if (vt == VT_EMPTY || vt == VT_NULL) return false;  // nothing to refer to
  }
  if (vt & (VT_ARRAY | VT_VECTOR | VT_RESERVED)) return false;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4:
    case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8:
    case VT_CY: case VT_DATE: case VT_BOOL: case VT_ERROR: case VT_BSTR: case VT_DISPATCH:
    case VT_UNKNOWN: case VT_VARIANT:
      return true;
    default:
      return false;
  }
}

}  // namespace

void VariantInit(VARIANTARG *pvarg) {
  if (!pvarg) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG *pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (!IsKnownType(pvarg->vt)) return DISP_E_BADVARTYPE;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (pvarg->punkVal) pvarg->punkVal->Release();
      break;
    default:
      break;  // by-reference forms and scalars own nothing
  }
  pvarg->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  if (!IsKnownType(pvargSrc->vt) || pvargSrc->vt == VT_VARIANT) return DISP_E_BADVARTYPE;
  // Build the copy first so that a failed allocation leaves the destination untouched.
  VARIANT copy = *pvargSrc;
  // A null BSTR copies as an empty text, as the system does.
  if (copy.vt == VT_BSTR) {
    copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                         SysStringByteLen(pvargSrc->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal) {
    copy.punkVal->AddRef();
  }
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT *pvarDest, const VARIANTARG *pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  if (!IsKnownType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  if (!pvargSrc->byref) return E_INVALIDARG;
  VARTYPE base = static_cast<VARTYPE>(pvargSrc->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    const VARIANT *inner = pvargSrc->pvarVal;
    // A referenced variant may itself refer to a value, but not to yet another variant.
    if (inner->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
    if (inner->vt & VT_BYREF) return VariantCopyInd(pvarDest, inner);
    return VariantCopy(pvarDest, inner);
  }
  VARIANT value;
  VariantInit(&value);
  value.vt = base;
  switch (base) {
    case VT_I1: case VT_UI1: value.bVal = *pvargSrc->pbVal; break;
    case VT_I2: case VT_UI2: value.iVal = *pvargSrc->piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: value.lVal = *pvargSrc->plVal; break;
    case VT_I8: case VT_UI8: case VT_CY: value.llVal = *pvargSrc->pllVal; break;
    case VT_R4: value.fltVal = *pvargSrc->pfltVal; break;
    case VT_R8: case VT_DATE: value.dblVal = *pvargSrc->pdblVal; break;
    case VT_BOOL: value.boolVal = *pvargSrc->pboolVal; break;
    case VT_BSTR: value.bstrVal = *pvargSrc->pbstrVal; break;
    case VT_DISPATCH: case VT_UNKNOWN: value.punkVal = *pvargSrc->ppunkVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  // value borrows the referenced content; copy it before the destination (which may be the
  // source itself, owning nothing) is cleared.
  VARIANT owned;
  VariantInit(&owned);
  HRESULT hr = VariantCopy(&owned, &value);
  if (FAILED(hr)) return hr;
  if (pvarDest != pvargSrc) {
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
      VariantClear(&owned);
      return hr;
    }
  }
  *pvarDest = owned;
  return S_OK;
}
