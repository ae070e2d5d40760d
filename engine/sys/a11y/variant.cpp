/*
 * Manages the ownership of automation values and the storage of one-dimensional LONG arrays.
 * VariantClear releases what a value holds according to its type tag, passing arrays on to
 * SafeArrayDestroy. Element reads and writes share one bounds check, which maps an index from the
 * array's own lower bound to a slot.
 */
#include "sys/a11y/variant.h"

#include <cstdlib>
#include <cstring>

#include "sys/fail.h"

void WINAPI VariantInit(VARIANT* v) {
  if (!v) return;
  // All zero bytes make vt VT_EMPTY (0). Nothing is released here, so a value that owns something
  // goes through VariantClear.
  std::memset(v, 0, sizeof *v);
}

HRESULT WINAPI VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default:
      // Array types carry the element type beside the flag, such as 0x2003 for VT_ARRAY with
      // VT_I4, so they match no case above and are tested by bit.
      if ((v->vt & VT_ARRAY) && v->parray) SafeArrayDestroy(v->parray);
      break;
  }
  VariantInit(v);
  return S_OK;
}

SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  if (vt != VT_I4 || sys::injected_failure("SafeArrayCreateVector")) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  a->cDims = 1;
  a->cbElements = sizeof(LONG);
  a->rgsabound[0] = {count, lower_bound};
  // An empty vector still gets one slot, since calloc of zero bytes may return null and would look
  // like a failure.
  a->pvData = std::calloc(count ? count : 1, sizeof(LONG));
  if (!a->pvData) {
    std::free(a);
    return nullptr;
  }
  return a;
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

namespace {

LONG* safe_array_slot(SAFEARRAY* array, const LONG* index) {
  if (!array || !index) return nullptr;
  // Widened to 64 bits because the subtraction can leave the LONG range: index 2147483647 with
  // lower bound -1 gives 2147483648. With lower bound 1 and 3 elements, index 3 is slot 2 and
  // index 4 is refused.
  int64_t i = int64_t(*index) - array->rgsabound[0].lLbound;
  if (i < 0 || i >= int64_t(array->rgsabound[0].cElements)) return nullptr;
  return static_cast<LONG*>(array->pvData) + i;
}

}  // namespace

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value) {
  LONG* slot = safe_array_slot(array, index);
  // A null index or value on an existing array also answers DISP_E_BADINDEX; E_INVALIDARG is for a
  // null array.
  if (!slot || !value) return array ? DISP_E_BADINDEX : E_INVALIDARG;
  *slot = *static_cast<LONG*>(value);
  return S_OK;
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value) {
  LONG* slot = safe_array_slot(array, index);
  if (!slot || !value) return array ? DISP_E_BADINDEX : E_INVALIDARG;
  *static_cast<LONG*>(value) = *slot;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!array || !bound || dimension != 1) return E_INVALIDARG;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (!array || !bound || dimension != 1) return E_INVALIDARG;
  *bound = array->rgsabound[0].lLbound + LONG(array->rgsabound[0].cElements) - 1;
  return S_OK;
}
