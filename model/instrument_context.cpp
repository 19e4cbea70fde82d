#include "instrument_context.h"

#include <utility>

namespace tintra {

InstrumentContext::InstrumentContext(std::unique_ptr<CCommPort> port)
    : port_(port ? std::move(port) : std::make_unique<CCommPort>()), ownerThread_(GetCurrentThreadId()) {}

ProbeMemoryStatus* InstrumentContext::ProbeMemoryStatusRec(LONG number) {
  if (number < 1 || number > kProbeCount) return nullptr;
  return &probeMemoryStatusRecs_[number - 1];
}

std::shared_ptr<ProbeMemoryStatus> SharedProbeMemoryStatus(const std::shared_ptr<InstrumentContext>& context,
                                                           LONG number) {
  ProbeMemoryStatus* record = context ? context->ProbeMemoryStatusRec(number) : nullptr;
  if (record == nullptr) return nullptr;
  return std::shared_ptr<ProbeMemoryStatus>(context, record);
}

}  // namespace tintra
