#include "instrument_link.h"

#include "link/exchange.h"

namespace tintra {

HRESULT ExchangeOneLine(CCommPort& port, ErrorReporter& reporter, std::string_view command, LONG byteCount,
                        Reply& reply) {
  return link::StandardExchange(port, reporter, command, 1, byteCount, reply).hr;
}

}  // namespace tintra
