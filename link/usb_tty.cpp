// The USB endpoint for an instrument that appears as a tty: the reply is a byte stream without
// transfers, so a chunk ends when a carriage return has come and the line then stays quiet
// briefly (more lines of the same reply follow at once), or when the chunk is full.
#include <algorithm>
#include <cstring>
#include <string>

#include "link/usb_endpoint.h"

namespace tintra::link {
namespace {

constexpr int kQuietAfterLineMs = 20;

class TtyEndpoint final : public UsbEndpoint {
 public:
  explicit TtyEndpoint(std::unique_ptr<Line> tty) : tty_(std::move(tty)) {}

  bool Send(const char* text, std::size_t length, LONG timeoutMs) override {
    pending_.clear();
    if (!DiscardStaleInput(*tty_)) return false;
    return tty_->Write(text, length, static_cast<int>(timeoutMs));
  }

  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    if (maxBytes <= 0) return maxBytes == 0 ? 0 : -1;
    const auto wanted = static_cast<std::size_t>(maxBytes);
    const Deadline deadline(timeoutMs);
    for (;;) {
      if (pending_.size() >= wanted) return Deliver(destination, wanted);
      const bool lineEnded = !pending_.empty() && pending_.back() == '\r';
      const Deadline quiet(kQuietAfterLineMs);
      char scratch[256];
      const long n = tty_->Read(scratch, sizeof scratch,
                                lineEnded ? std::min(deadline.RemainingMs(), quiet.RemainingMs()) : deadline.RemainingMs());
      if (n < 0) return -1;
      if (n == 0) {
        if (lineEnded && (quiet.Passed() || deadline.Passed())) return Deliver(destination, pending_.size());
        if (!lineEnded && deadline.Passed()) return -1;  // nothing, or an unfinished line, by the time-out
      }
      pending_.append(scratch, static_cast<std::size_t>(n));
    }
  }

 private:
  LONG Deliver(char* destination, std::size_t count) {
    std::memcpy(destination, pending_.data(), count);
    pending_.erase(0, count);
    return static_cast<LONG>(count);
  }

  std::unique_ptr<Line> tty_;
  std::string pending_;  // bytes read beyond the chunk delivered
};

}  // namespace

std::unique_ptr<UsbEndpoint> MakeTtyEndpoint(std::unique_ptr<Line> tty) {
  return std::make_unique<TtyEndpoint>(std::move(tty));
}

}  // namespace tintra::link
