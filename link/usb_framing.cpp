// The USB endpoint over a stream socket: every transfer is a 16-bit little-endian length and that
// many bytes; host to device one command per transfer, device to host one reply per transfer.
#include <string>

#include "link/usb_endpoint.h"

namespace tintra::link {
namespace {

constexpr std::size_t kHeaderBytes = 2;
constexpr std::size_t kMaxTransferBytes = 0xFFFF;

class FramedEndpoint final : public UsbEndpoint {
 public:
  explicit FramedEndpoint(std::unique_ptr<Line> stream) : stream_(std::move(stream)) {}

  bool Send(const char* text, std::size_t length, LONG timeoutMs) override {
    if (length > kMaxTransferBytes) return false;
    // Whatever is still unread is a reply that came after its time-out.
    if (!DiscardStaleInput(*stream_)) return false;
    std::string frame;
    frame.reserve(kHeaderBytes + length);
    frame += static_cast<char>(length & 0xFF);
    frame += static_cast<char>((length >> 8) & 0xFF);
    frame.append(text, length);
    return stream_->Write(frame.data(), frame.size(), static_cast<int>(timeoutMs));
  }

  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    const Deadline deadline(timeoutMs);
    unsigned char header[kHeaderBytes];
    if (!ReadExact(*stream_, reinterpret_cast<char*>(header), sizeof header, deadline)) return -1;
    const std::size_t length = static_cast<std::size_t>(header[0]) | (static_cast<std::size_t>(header[1]) << 8);
    // A transfer that does not fit is refused, and read to its end: the next read (the next
    // line of the same reply) must start at a transfer, not inside this one.
    if (maxBytes < 0 || length > static_cast<std::size_t>(maxBytes)) {
      Skip(length, deadline);
      return -1;
    }
    if (!ReadExact(*stream_, destination, length, deadline)) return -1;
    return static_cast<LONG>(length);
  }

 private:
  void Skip(std::size_t length, const Deadline& deadline) {
    char scratch[512];
    while (length > 0) {
      const std::size_t part = length < sizeof scratch ? length : sizeof scratch;
      if (!ReadExact(*stream_, scratch, part, deadline)) return;
      length -= part;
    }
  }

  std::unique_ptr<Line> stream_;
};

}  // namespace

std::unique_ptr<UsbEndpoint> MakeFramedEndpoint(std::unique_ptr<Line> stream) {
  return std::make_unique<FramedEndpoint>(std::move(stream));
}

}  // namespace tintra::link
