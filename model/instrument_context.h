// What the children of one instrument (its probes, probe collection, output probe sets and their
// clones, its memory object) share with it: the port, the probe alias table, the memory-status
// record of each probe and the thread they all belong to. A plain object with no COM in it,
// held through std::shared_ptr by the instrument and by every child, so that whatever a child
// reads stays valid for as long as that child lives, whichever owner goes first.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "model/instrument_link.h"
#include "model/probe_alias_id.h"
#include "model/probe_memory_status.h"

namespace tintra {

class InstrumentContext {
 public:
  // Over `port` (a port over the real devices when none is given); on the calling thread, which
  // becomes the owner thread.
  explicit InstrumentContext(std::unique_ptr<CCommPort> port = nullptr);
  InstrumentContext(const InstrumentContext&) = delete;
  InstrumentContext& operator=(const InstrumentContext&) = delete;

  CCommPort& Port() { return *port_; }
  CProbeAliasID& ProbeAliasTable() { return aliasTable_; }
  const CProbeAliasID& ProbeAliasTable() const { return aliasTable_; }
  // The memory-status record of probe `number` (1 to 5); null for any other number.
  ProbeMemoryStatus* ProbeMemoryStatusRec(LONG number);
  // The apartment thread of the instrument: its children live there, and its port answers only
  // there.
  DWORD OwnerThread() const { return ownerThread_; }

 private:
  std::unique_ptr<CCommPort> port_;
  CProbeAliasID aliasTable_;
  std::array<ProbeMemoryStatus, kProbeCount> probeMemoryStatusRecs_{};
  DWORD ownerThread_;
};

// ProbeMemoryStatusRec(number) as a pointer that shares ownership of the whole context; empty
// for a number outside 1 to 5 or an empty context.
std::shared_ptr<ProbeMemoryStatus> SharedProbeMemoryStatus(const std::shared_ptr<InstrumentContext>& context,
                                                           LONG number);

}  // namespace tintra
