// The USB endpoint over a stream socket: every transfer is a 16-bit little-endian length and that
// many bytes; host to device one command per transfer, device to host one reply per transfer.
#include <algorithm>
#include <array>
#include <cstring>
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
    begin_ = end_ = 0;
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
    if (!Take(reinterpret_cast<char*>(header), sizeof header, deadline)) return -1;
    const std::size_t length = static_cast<std::size_t>(header[0]) | (static_cast<std::size_t>(header[1]) << 8);
    // A transfer that does not fit is refused, and read to its end: the next read (the next
    // line of the same reply) must start at a transfer, not inside this one.
    if (maxBytes < 0 || length > static_cast<std::size_t>(maxBytes)) {
      Take(nullptr, length, deadline);
      return -1;
    }
    if (!Take(destination, length, deadline)) return -1;
    return static_cast<LONG>(length);
  }

 private:
  // Hands out the next `length` bytes of the stream (drops them when `destination` is null):
  // first what an earlier read took in beyond its own transfer, then from reads as large as the
  // buffer. A transfer usually comes in one read, header and all, and a reply's transfers often
  // together. False on failure, end of stream or time-out.
  bool Take(char* destination, std::size_t length, const Deadline& deadline) {
    while (length > 0) {
      if (begin_ == end_) {
        begin_ = end_ = 0;
        const long n = stream_->Read(buffer_.data(), buffer_.size(), deadline.RemainingMs());
        if (n < 0) return false;
        if (n == 0) {
          if (deadline.Passed()) return false;
          continue;
        }
        end_ = static_cast<std::size_t>(n);
      }
      const std::size_t part = std::min(length, end_ - begin_);
      if (destination != nullptr) {
        std::memcpy(destination, buffer_.data() + begin_, part);
        destination += part;
      }
      begin_ += part;
      length -= part;
    }
    return true;
  }

  std::unique_ptr<Line> stream_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;  // the bytes read and not yet handed out: [begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace

std::unique_ptr<UsbEndpoint> MakeFramedEndpoint(std::unique_ptr<Line> stream) {
  return std::make_unique<FramedEndpoint>(std::move(stream));
}

}  // namespace tintra::link
