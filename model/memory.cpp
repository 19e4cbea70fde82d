/*
 * Keeps the selected memory channel and each probe's calibration data for it in step with the
 * instrument. Selecting a channel sends the command first, then takes the ID from ChannelIDs and
 * refreshes the shared ProbeMemoryStatus records, from MemoryStatusCache when it holds data for
 * that channel and from the instrument otherwise. GetReferenceColor and GetMemoryStatus answer
 * from those records without any exchange. ReadChannelIDs has to fill ChannelIDs before a channel
 * can be found by its ID. Reading the memory status disturbs the display mode, display probe and
 * output probes, so it ends by sending them again.
 */
#include "memory.h"

#include <utility>

#include "model/automation_text.h"
#include "model/instrument_link.h"
#include "model/kro_status.h"

namespace tintra {

namespace {

// Reply sizes passed to the port, one line each.
constexpr LONG kChannelIdBytes = 20;
constexpr LONG kSmallValueBytes = 7;
constexpr LONG kMemoryStatusBytes = 49;

constexpr std::size_t kMaxChannelIdLength = 10;
// ReadMemoryStatus switches to this mode, so ModeHidesMemoryStatus must stay false for it.
constexpr LONG kXyzDisplayMode = 7;

// The analyser modes and the two flicker modes, in which the memory status cannot be read.
bool ModeHidesMemoryStatus(LONG mode) {
  return IsAnalyzerMode(mode) || mode == kFmaFlickerMode || mode == kJeitaFlickerMode;
}

}  // namespace

CMemory::CMemory(std::shared_ptr<InstrumentContext> context) : Context(std::move(context)) {}

// An object without a context is refused, since the other members use Context without testing it.
HRESULT CMemory::FinalConstruct() { return Context ? S_OK : E_INVALIDARG; }

// The record is shared: a refresh writes into the object it points to, so whoever else holds it
// sees the new values. A number out of range is ignored.
void CMemory::SetMemoryStatusRec(LONG number, std::shared_ptr<ProbeMemoryStatus> record) {
  if (number < 1 || number > kProbeCount) return;
  ProbeMemoryStatusRecs[number - 1] = std::move(record);
}

void CMemory::SetProbe(LONG number, ComObject<CProbe>* probe) {
  if (number < 1 || number > kProbeCount) return;
  ProbeObjs[number - 1] = ObjectPtr<CProbe>(probe);
}

void CMemory::SetOutputProbes(ComObject<COutputProbes>* outputProbes) {
  OutputProbesObj = ObjectPtr<COutputProbes>(outputProbes);
}

// Only stores the values: nothing is sent and the records are not refreshed, unlike in
// put_ChannelNO.
void CMemory::SetChannel(LONG number, std::string id) {
  ChannelNO = number;
  ChannelID = TextFromAnsi(id);
}

STDMETHODIMP CMemory::get_ChannelNO(LONG* ChannelNOVal) {
  return Guarded([&]() -> HRESULT {
    if (ChannelNOVal == nullptr) return Fail(ServerDetail::kNullPointer);
    *ChannelNOVal = ChannelNO;
    return S_OK;
  });
}

STDMETHODIMP CMemory::put_ChannelNO(LONG newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal < 0 || newVal >= kChannelCount) return Fail(ServerDetail::kInvalidChannelNumber);
    Reply reply;
    const HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("MCH").Int(newVal, 2), kResultOnlyBytes, reply);
    if (FAILED(hr)) return hr;
    // Set before the refresh, which uses ChannelNO both as the cache index and in the TDR command.
    ChannelNO = newVal;
    ChannelID = TextFromAnsi(ChannelIDs[newVal]);
    // The refresh returns nothing, so a failed read of the memory status does not fail the channel
    // change.
    RefreshMemoryStatus(0);
    return S_OK;
  });
}

STDMETHODIMP CMemory::get_ChannelID(BSTR* ChannelIDVal) {
  return Guarded([&]() -> HRESULT {
    if (ChannelIDVal == nullptr) return Fail(ServerDetail::kNullPointer);
    CopyText(ChannelID, ChannelIDVal);
    return S_OK;
  });
}

STDMETHODIMP CMemory::put_ChannelID(BSTR newVal) {
  return Guarded([&]() -> HRESULT {
    if (newVal == nullptr) return Fail(ServerDetail::kInvalidChannelId);
    const IdText id = TextOf(newVal);
    for (LONG channel = 0; channel < kChannelCount; ++channel) {
      if (!IdsEqual(TextFromAnsi(ChannelIDs[channel]), id)) continue;
      // The lowest channel with a matching ID wins when several share it.
      const HRESULT hr = put_ChannelNO(channel);
      return FAILED(hr) ? hr : S_OK;
    }
    return Fail(ServerDetail::kInvalidChannelId);
  });
}

STDMETHODIMP CMemory::SetChannelID(BSTR ChannelIDVal) {
  return Guarded([&]() -> HRESULT {
    if (ChannelIDVal == nullptr) return Fail(ServerDetail::kInvalidChannelId);
    const IdText id = TextOf(ChannelIDVal);
    const std::string bytes = AnsiFromText(id);
    for (const char c : bytes) {
      if (IsDBCSLeadByte(static_cast<BYTE>(c)) || link::IsControlByte(c)) return Fail(ServerDetail::kInvalidChannelId);
    }
    // The comparison is of exact bytes and covers all channels, so giving the current channel its
    // present ID again is a duplicate.
    for (const std::string& existing : ChannelIDs) {
      if (existing == bytes) return Fail(ServerDetail::kDuplicateId);
    }
    if (id.size() > kMaxChannelIdLength) return Fail(ServerDetail::kIdTooLong);
    // ChannelNO indexes ChannelIDs below, so a number outside the cache is refused before anything
    // is sent.
    if (!CurrentChannelIsCached()) return Fail(ServerDetail::kInvalidChannelNumber);
    Reply reply;
    const HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("IDS").Text(bytes), kResultOnlyBytes, reply);
    if (FAILED(hr)) return hr;
    ChannelID = id;
    ChannelIDs[ChannelNO] = bytes;
    return S_OK;
  });
}

STDMETHODIMP CMemory::GetReferenceColor(BSTR ProbeIDVal, float* XVal, float* YVal, float* LvVal) {
  return Guarded([&]() -> HRESULT {
    if (ProbeIDVal == nullptr) return Fail(ServerDetail::kInvalidProbeId);
    if (XVal == nullptr || YVal == nullptr || LvVal == nullptr) return Fail(ServerDetail::kNullPointer);
    const IdText id = TextOf(ProbeIDVal);
    for (LONG number = 1; number <= kProbeCount; ++number) {
      const ObjectPtr<CProbe>& probe = ProbeObjs[number - 1];
      const std::shared_ptr<ProbeMemoryStatus>& record = ProbeMemoryStatusRecs[number - 1];
      if (!probe || !record) continue;
      // A probe answers to its current ID and to its default ID, and the lowest number matching
      // either wins. The results are written only on a match.
      if (!IdsEqual(Context->ProbeAliasTable().GetID(number), id) && !IdsEqual(probe->GetDefaultID(), id)) continue;
      *XVal = record->RefX;
      *YVal = record->RefY;
      *LvVal = record->RefLv;
      return S_OK;
    }
    return Fail(ServerDetail::kProbeNotConnected);
  });
}

STDMETHODIMP CMemory::GetMemoryStatus(LONG ProbeNOVal, LONG* CalProbeSNOVal, LONG* RefProbeSNOVal,
                                      LONG* CalModeVal) {
  return Guarded([&]() -> HRESULT {
    if (CalProbeSNOVal == nullptr || RefProbeSNOVal == nullptr || CalModeVal == nullptr) {
      return Fail(ServerDetail::kNullPointer);
    }
    if (ProbeNOVal < 1 || ProbeNOVal > kProbeCount) return Fail(ServerDetail::kInvalidProbeNumber);
    const std::shared_ptr<ProbeMemoryStatus>& record = ProbeMemoryStatusRecs[ProbeNOVal - 1];
    if (!ProbeObjs[ProbeNOVal - 1] || !record) return Fail(ServerDetail::kProbeNotConnected);
    *CalProbeSNOVal = record->CalProbeSNO;
    *RefProbeSNOVal = record->RefProbeSNO;
    *CalModeVal = record->CalMode;
    return S_OK;
  });
}

HRESULT CMemory::ReadChannelIDs() {
  return Guarded([&]() -> HRESULT {
    Reply reply;
    for (LONG channel = 0; channel < kChannelCount; ++channel) {
      // The STR,4 query names no channel, so each one is selected first. The loop does not touch
      // ChannelNO, which still holds the channel to go back to.
      HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("MCH").Int(channel, 2, '0'), kResultOnlyBytes, reply);
      if (FAILED(hr)) return hr;
      hr = ExchangeOneLine(Context->Port(), *this, "STR,4", kChannelIdBytes, reply);
      if (FAILED(hr)) return hr;
      JoinedDataFields(reply, ChannelIDs[channel]);
    }
    // This has to follow the loop, because put_ChannelNO takes the ID from the freshly filled
    // ChannelIDs.
    const HRESULT hr = put_ChannelNO(ChannelNO);
    return FAILED(hr) ? hr : S_OK;
  });
}

// A channel number outside 0 to 99 (the instrument's status could not be read at connect) has no
// cache entry: the records are then read without touching the cache.
void CMemory::RefreshMemoryStatus(LONG force) {
  Guarded([&]() -> HRESULT {
    // One valid entry is enough to use the cache for the whole channel: if probe 1 has an entry
    // and probe 2 still holds -1, both are copied and nothing is read. A force of 1 goes to the
    // instrument regardless.
    if (force != 1 && CurrentChannelIsCached()) {
      bool anyValid = false;
      for (LONG number = 1; number <= kProbeCount; ++number) {
        if (ProbeMemoryStatusRecs[number - 1] && MemoryStatusCache[number - 1][ChannelNO].CalProbeSNO != -1) anyValid = true;
      }
      if (anyValid) {
        for (LONG number = 1; number <= kProbeCount; ++number) {
          if (ProbeMemoryStatusRecs[number - 1]) *ProbeMemoryStatusRecs[number - 1] = MemoryStatusCache[number - 1][ChannelNO];
        }
        return S_OK;
      }
    }
    const HRESULT hr = ReadMemoryStatus();
    if (CurrentChannelIsCached()) {
      for (LONG number = 1; number <= kProbeCount; ++number) {
        if (ProbeMemoryStatusRecs[number - 1]) MemoryStatusCache[number - 1][ChannelNO] = *ProbeMemoryStatusRecs[number - 1];
      }
    }
    return hr;
  });
}

HRESULT CMemory::ReadMemoryStatus() {
  CCommPort& port = Context->Port();
  Reply reply;
  HRESULT hr = ExchangeOneLine(port, *this, "STR,0", kSmallValueBytes, reply);
  if (FAILED(hr)) return hr;
  const LONG mode = reply.FieldInt(1);
  const bool switchMode = ModeHidesMemoryStatus(mode);
  // In mode 6, for example, the instrument is put into 7 for the queries and back into 6 at the
  // end; in mode 1 no MDS is sent.
  if (switchMode) {
    hr = ExchangeQuietly(port, *this, CommandText("MDS").Int(kXyzDisplayMode), kResultOnlyBytes, reply);
    if (FAILED(hr)) return hr;
  }
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (!ProbeObjs[number - 1]) continue;
    hr = ReadProbeMemoryStatus(number);
    if (FAILED(hr)) return hr;
  }
  // ReadProbeMemoryStatus has made each probe in turn the display probe and the only output probe,
  // so the chosen ones are sent again here, before the mode is restored.
  hr = ExchangeOneLine(port, *this, CommandText("DPR").Text(DisplayProbeDigit), kResultOnlyBytes, reply);
  if (FAILED(hr)) return hr;
  const std::string outputList = OutputProbesObj ? OutputProbesObj->OutputProbeListText() : std::string();
  hr = ExchangeOneLine(port, *this, CommandText("OPR").Text(outputList), kResultOnlyBytes, reply);
  if (FAILED(hr)) return hr;
  if (switchMode) {
    hr = ExchangeOneLine(port, *this, CommandText("MDS").Int(mode), kResultOnlyBytes, reply);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The instrument answers the memory status of its display probe, which must also be its only
// output probe for the query.
HRESULT CMemory::ReadProbeMemoryStatus(LONG number) {
  CCommPort& port = Context->Port();
  Reply reply;
  HRESULT hr = ExchangeQuietly(port, *this, CommandText("DPR").Int(number), kResultOnlyBytes, reply);
  if (FAILED(hr)) return hr;
  hr = ExchangeQuietly(port, *this, CommandText("OPR").Int(number), kResultOnlyBytes, reply);
  if (FAILED(hr)) return hr;
  hr = ExchangeReportingReplies(port, *this, CommandText("TDR").Int(ChannelNO), kMemoryStatusBytes, reply);
  if (FAILED(hr)) return hr;
  ProbeMemoryStatus* record = ProbeMemoryStatusRecs[number - 1].get();
  // A probe without a record still goes through the exchanges; its values land in this local and
  // are dropped.
  ProbeMemoryStatus unrecorded;
  if (record == nullptr) record = &unrecorded;
  record->CalProbeSNO = reply.FieldInt(3);
  record->RefProbeSNO = reply.FieldInt(4);
  // The two coordinates arrive as multiples of 0.0001, so a field of 3127 becomes 0.3127; RefLv is
  // taken unscaled.
  record->RefX = static_cast<float>(reply.FieldDouble(5) / 10000.0);
  record->RefY = static_cast<float>(reply.FieldDouble(6) / 10000.0);
  record->RefLv = static_cast<float>(reply.FieldDouble(7));
  hr = ExchangeOneLine(port, *this, "STR,9", kSmallValueBytes, reply);
  if (FAILED(hr)) return hr;
  record->CalMode = reply.FieldInt(1);
  return S_OK;
}

void CMemory::InvalidateMemoryStatus() {
  for (LONG number = 1; number <= kProbeCount; ++number) {
    if (!ProbeMemoryStatusRecs[number - 1]) continue;
    // RefreshMemoryStatus tests only CalProbeSNO for -1, so the other fields can stay. The records
    // themselves keep their values until the next refresh.
    for (ProbeMemoryStatus& entry : MemoryStatusCache[number - 1]) entry.CalProbeSNO = -1;
  }
}

}  // namespace tintra
