// The measuring cycle: the two halves of a measurement and Measure, which runs both.
#include "model/kro.h"

namespace tintra {

// The measuring cycle is not available yet: E_NOTIMPL.
HRESULT CKro::StartMeasurement(LONG) { return E_NOTIMPL; }
HRESULT CKro::ReceiveMeasurement(LONG) { return E_NOTIMPL; }

STDMETHODIMP CKro::Measure(LONG) { return NotAvailable(); }

}  // namespace tintra
