#include "link/serial_link.h"

#include <string>

#include "link/comm_param.h"
#include "link/port_codes.h"
#include "link/serial_lines.h"

namespace tintra::link {
namespace {

// The serial send has no time-out of its own; this bounds a write the line never takes.
constexpr int kSendLimitMs = 5000;

class LineSerialLink final : public SerialLink {
 public:
  explicit LineSerialLink(std::unique_ptr<Line> device) : device_(std::move(device)) {}

  LONG Send(const char* text, LONG ioOption) override {
    // Input still pending is a reply that came after its time-out; it must not answer this one.
    pending_.clear();
    if (!DiscardStaleInput(*device_)) return PORT_E_RS_SEND;
    if (!device_->Write(text, std::char_traits<char>::length(text), kSendLimitMs)) return PORT_E_RS_SEND;
    if ((ioOption & kRsOptionDrainSend) && !device_->Drain()) return PORT_E_RS_SEND;
    return 0;
  }

  LONG Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs, LONG /*ioOption*/) override {
    SerialLineCollector lines(buffer, capacity, lineCount);
    // Bytes read past the previous reply belong to this one.
    pending_.erase(0, lines.Feed(pending_.data(), pending_.size()));
    const Deadline deadline(timeoutMs);
    while (!lines.Complete()) {
      char scratch[512];
      const long n = device_->Read(scratch, sizeof scratch, deadline.RemainingMs());
      if (n < 0) return PORT_E_RS_RECEIVE;  // hang-up or read error
      const std::size_t taken = lines.Feed(scratch, static_cast<std::size_t>(n));
      pending_.append(scratch + taken, static_cast<std::size_t>(n) - taken);
      // Checked after the read, so that a time-out of 0 still takes what has arrived, and a peer
      // that never pauses cannot stretch the receive past its time-out.
      if (!lines.Complete() && deadline.Passed()) return lines.Overflowed() ? PORT_E_RS_RECEIVE : PORT_E_RS_TIMEOUT;
    }
    return lines.Overflowed() ? PORT_E_RS_RECEIVE : 0;
  }

 private:
  std::unique_ptr<Line> device_;
  std::string pending_;  // bytes that arrived after the last complete reply
};

}  // namespace

std::unique_ptr<SerialLink> MakeSerialLink(std::unique_ptr<Line> device) {
  return std::make_unique<LineSerialLink>(std::move(device));
}

}  // namespace tintra::link
