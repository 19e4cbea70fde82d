// Calibration data files: the instrument's block of calibration data for one probe on the
// current channel, saved to a file, loaded back from one into any channel, and compared with one.
// A file holds the data's characters and nothing else.
#include "memory.h"

#include "model/automation_text.h"
#include "model/cal_data_text.h"
#include "model/instrument_link.h"
#include "model/server_flags.h"
#include "model/whole_file.h"

namespace tintra {

namespace {

constexpr LONG kCalDataReplyBytes = 245;
// The data goes back in five pieces: four of 50 characters, then the last 41.
constexpr LONG kCalDataPieces = 5;
constexpr std::size_t kCalDataPieceLength = 50;
// A data file is one block of data; a file far longer is not one, and is not read whole.
constexpr std::size_t kLongestCalDataFile = 64 * 1024;

// Piece `index` (1 to 5) of the data, shorter where the data ends early.
std::string_view CalDataPiece(std::string_view data, LONG index) {
  const std::size_t begin = kCalDataPieceLength * static_cast<std::size_t>(index - 1);
  const std::size_t length = index == kCalDataPieces ? kCalDataLength - begin : kCalDataPieceLength;
  return begin < data.size() ? data.substr(begin, length) : std::string_view();
}

// The last two characters are the data's check sum: texts equal but for them hold the same
// calibration.
bool EqualButForCheckSum(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.size() < 2) return false;
  return a.substr(0, a.size() - 2) == b.substr(0, b.size() - 2);
}

}  // namespace

STDMETHODIMP CMemory::CopyToFile(LONG ProbeNOVal, BSTR FileNameVal) {
  return Guarded([&]() -> HRESULT {
    HRESULT hr = CheckTransfer(ProbeNOVal, FileNameVal);
    if (FAILED(hr)) return hr;
    std::string data;
    hr = ReadCalData(ProbeNOVal, data);
    if (FAILED(hr)) return hr;
    return WriteCalDataFile(FileNameVal, data);
  });
}

STDMETHODIMP CMemory::CopyFromFile(LONG ProbeNOVal, BSTR FileNameVal) {
  return Guarded([&]() -> HRESULT {
    HRESULT hr = CheckTransfer(ProbeNOVal, FileNameVal);
    if (FAILED(hr)) return hr;
    std::string data;
    hr = ReadCalDataFile(FileNameVal, data);
    if (FAILED(hr)) return hr;
    // Nothing is sent for a file without a whole block, or with characters that would break up
    // the commands carrying it.
    if (data.size() < kCalDataLength || !CalDataCanBeSent(data)) return Fail(ServerDetail::kInvalidArgument);
    const LONG kind = CalDataKind(data);
    if (ChannelNO == 0 && !KindFitsChannelZero(kind)) return Fail(ServerDetail::kCannotExecuteNow);
    if (kind == kKroC3CalDataKind && !ServerWideFlags().KroC3Connected.load(std::memory_order_relaxed)) {
      return Fail(ServerDetail::kCannotExecuteNow);
    }
    hr = WriteCalData(ProbeNOVal, data);
    if (FAILED(hr)) return hr;
    RefreshMemoryStatus(1);
    return S_OK;
  });
}

STDMETHODIMP CMemory::CheckCalData(LONG ProbeNOVal, BSTR FileNameVal, LONG* ResultVal) {
  return Guarded([&]() -> HRESULT {
    if (FileNameVal == nullptr) return Fail(ServerDetail::kInvalidArgument);
    if (ProbeNOVal < 1 || ProbeNOVal > kProbeCount) return Fail(ServerDetail::kInvalidProbeNumber);
    if (ResultVal == nullptr) return Fail(ServerDetail::kNullPointer);
    if (!CurrentChannelIsCached()) return Fail(ServerDetail::kInvalidChannelNumber);
    std::string fileData;
    HRESULT hr = ReadCalDataFile(FileNameVal, fileData);
    if (FAILED(hr)) return hr;
    // A probe that is not connected is the instrument's to refuse.
    std::string instrumentData;
    hr = ReadCalData(ProbeNOVal, instrumentData);
    if (FAILED(hr)) return hr;
    if (fileData == instrumentData) {
      *ResultVal = 0;
    } else {
      *ResultVal = EqualButForCheckSum(fileData, instrumentData) ? -2 : -1;
    }
    return S_OK;
  });
}

// The checks before a transfer, in this order: a file name, a probe number, a connected probe,
// and a current channel (which a failed status read at connect may have left unknown).
HRESULT CMemory::CheckTransfer(LONG number, BSTR name) {
  if (name == nullptr) return Fail(ServerDetail::kInvalidArgument);
  if (number < 1 || number > kProbeCount) return Fail(ServerDetail::kInvalidProbeNumber);
  if (!ProbeObjs[number - 1]) return Fail(ServerDetail::kProbeNotConnected);
  if (!CurrentChannelIsCached()) return Fail(ServerDetail::kInvalidChannelNumber);
  return S_OK;
}

HRESULT CMemory::ReadCalData(LONG number, std::string& data) {
  Reply reply;
  const HRESULT hr = ExchangeOneLine(Context->Port(), *this, CommandText("CDR").Int(ChannelNO, 2, '0').Int(number),
                                     kCalDataReplyBytes, reply);
  if (FAILED(hr)) return hr;
  data = std::string(reply.Field(1));
  // A reply without a whole block of data is as unreadable as one without a result code.
  if (data.size() < kCalDataLength) {
    ReportError(kCategoryInstrument, kUnreadableCode);
    return KroCodeResult(kUnreadableCode);
  }
  return S_OK;
}

// The first failing exchange ends the transfer: the instrument keeps the pieces it took, and
// without "CDW" they go nowhere.
HRESULT CMemory::WriteCalData(LONG number, std::string_view data) {
  CCommPort& port = Context->Port();
  Reply reply;
  for (LONG index = 1; index <= kCalDataPieces; ++index) {
    const HRESULT hr = ExchangeOneLine(port, *this, CommandText("CDG").Int(index).Text(CalDataPiece(data, index)),
                                       kResultOnlyBytes, reply);
    if (FAILED(hr)) return hr;
  }
  return ExchangeOneLine(port, *this, CommandText("CDW").Int(ChannelNO, 2, '0').Int(number), kResultOnlyBytes,
                         reply);
}

// The characters as a text-mode read gives them (a line break an editor added counts as one).
HRESULT CMemory::ReadCalDataFile(BSTR name, std::string& data) {
  std::string bytes;
  if (!ReadWholeFile(TextOf(name), kLongestCalDataFile, bytes)) return Fail(ServerDetail::kCannotOpenCalFile);
  data = TextModeCharacters(bytes);
  if (bytes.size() > kLongestCalDataFile || data.size() < kShortestKindCodedText) {
    return Fail(ServerDetail::kInvalidArgument);
  }
  return S_OK;
}

HRESULT CMemory::WriteCalDataFile(BSTR name, std::string_view data) {
  return ReplaceWholeFile(TextOf(name), data) ? S_OK : Fail(ServerDetail::kCannotOpenCalFile);
}

}  // namespace tintra
