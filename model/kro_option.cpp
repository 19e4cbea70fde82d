// The option command of CKro: any command text to the instrument, its reply line back unread.
#include <cstring>

#include "model/automation_text.h"
#include "model/instrument_link.h"
#include "model/kro.h"

namespace tintra {

namespace {

// The command buffer holds 100 bytes: the text, its carriage return and the terminator.
constexpr std::size_t kMaxCommandLength = 98;
constexpr LONG kReplyBytes = 100;

bool HoldsLineEnd(const IdText& text) {
  return text.find(OLECHAR('\r')) != IdText::npos || text.find(OLECHAR('\n')) != IdText::npos;
}

}  // namespace

// A line end inside the text would send two commands, whose second reply would then answer the
// next operation of the object.
STDMETHODIMP CKro::Command(BSTR CommandVal, BSTR* ResponseVal) {
  return Guarded([&]() -> HRESULT {
    if (ResponseVal == nullptr) return Fail(ServerDetail::kNullPointer);
    if (CommandVal == nullptr) return Fail(ServerDetail::kInvalidArgument);
    const IdText text = TextOf(CommandVal);
    if (HoldsLineEnd(text)) return Fail(ServerDetail::kInvalidArgument);
    const std::string command = AnsiFromText(text);
    if (command.size() > kMaxCommandLength) return Fail(ServerDetail::kInvalidArgument);
    Reply reply;
    const HRESULT hr = ExchangeRaw(Context->Port(), *this, command, kReplyBytes, reply);
    if (FAILED(hr)) return hr;
    const char* data = reply.Data();
    const std::size_t searched = reply.Capacity();
    const void* end = std::memchr(data, '\r', searched);
    const std::size_t length = end != nullptr ? static_cast<const char*>(end) - data : strnlen(data, searched);
    CopyText(TextFromAnsi(std::string_view(data, length)), ResponseVal);
    return S_OK;
  });
}

}  // namespace tintra
