// The serial transport over the Win32 communications API on "\\.\COMn": the requested character
// format, no flow control, reads that wait for the first byte up to the time left.
#include <windows.h>

#include <chrono>
#include <map>
#include <string>

#include "link/device_map.h"
#include "link/serial_lines.h"
#include "link/serial_transport.h"

namespace {

// The serial send has no time-out of its own; this bounds a write the line never takes.
constexpr DWORD kSendLimitMs = 5000;

bool SupportedFormat(LONG baudRate, BYTE byteSize, BYTE parity, BYTE stopBits) {
  switch (baudRate) {
    case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400:
    case 57600: case 115200:
      break;
    default:
      return false;
  }
  // One and a half stop bits are refused as on the other platforms.
  return byteSize >= 5 && byteSize <= 8 && parity <= 4 && (stopBits == 0 || stopBits == 2);
}

bool SetReadTimeouts(HANDLE h, DWORD waitMs) {
  // MAXDWORD/MAXDWORD/constant: return at once with what is there, else wait for the first byte
  // up to the constant.
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = waitMs == 0 ? 0 : MAXDWORD;
  t.ReadTotalTimeoutConstant = waitMs;
  t.WriteTotalTimeoutConstant = kSendLimitMs;
  return SetCommTimeouts(h, &t) != 0;
}

// A virtual line (Wine maps COMn onto a pseudo-terminal) stays at eight data bits without parity
// and refuses any other character format, while it carries the instrument's 7-bit text
// unchanged; on such a line the other settings are applied with its own format.
bool ApplyState(HANDLE h, DCB dcb) {
  if (SetCommState(h, &dcb)) return true;
  DCB line{};
  line.DCBlength = sizeof line;
  if (!GetCommState(h, &line) || line.ByteSize != 8 || line.Parity != NOPARITY || line.BaudRate != dcb.BaudRate) {
    return false;
  }
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.fParity = FALSE;
  return SetCommState(h, &dcb) != 0;
}

class Win32SerialTransport final : public SerialTransport {
 public:
  ~Win32SerialTransport() override {
    for (auto& [name, port] : ports_) CloseHandle(port.handle);
  }

  LONG Open(const char* name, LONG baudRate, BYTE byteSize, BYTE parity, BYTE stopBits, LONG option) override {
    auto path = SerialDevicePath(name);
    if (!path) return RS_OPEN_FAILED;
    HANDLE h = CreateFileA(path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return RS_OPEN_FAILED;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) {
      CloseHandle(h);
      return RS_GET_PARAM_FAILED;
    }
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    dcb.fBinary = TRUE;
    dcb.fParity = parity != NOPARITY;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    if (!SupportedFormat(baudRate, byteSize, parity, stopBits) || !ApplyState(h, dcb) || !SetReadTimeouts(h, 0)) {
      CloseHandle(h);
      return RS_SET_PARAM_FAILED;
    }
    if (option & kRsOptionFlushAtOpen) PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    Close(name);  // a second open of the same name replaces the first
    ports_[name] = Port{h, {}};
    return RS_OK;
  }

  void Close(const char* name) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return;
    CloseHandle(found->second.handle);
    ports_.erase(found);
  }

  LONG Send(const char* name, const char* text, LONG option) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return RS_NOT_OPEN;
    Port& port = found->second;
    // Input still pending is a reply that came after its time-out; it must not answer this one.
    port.pending.clear();
    PurgeComm(port.handle, PURGE_RXCLEAR);
    if (!Discard(port.handle)) return RS_SEND_FAILED;
    const DWORD length = static_cast<DWORD>(std::char_traits<char>::length(text));
    DWORD written = 0;
    if (!WriteFile(port.handle, text, length, &written, nullptr) || written != length) return RS_SEND_FAILED;
    if ((option & kRsOptionDrainSend) && !FlushFileBuffers(port.handle)) return RS_SEND_FAILED;
    return RS_OK;
  }

  LONG Receive(const char* name, char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs,
               LONG /*option*/) override {
    auto found = ports_.find(name);
    if (found == ports_.end()) return RS_RECEIVE_NOT_OPEN;
    Port& port = found->second;
    SerialLineCollector lines(buffer, capacity, lineCount);
    port.pending.erase(0, lines.Feed(port.pending.data(), port.pending.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (!lines.Complete()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return lines.Overflowed() ? RS_RECEIVE_FAILED : RS_TIMEOUT;
      if (!SetReadTimeouts(port.handle, static_cast<DWORD>(left))) return RS_RECEIVE_FAILED;
      char scratch[512];
      DWORD got = 0;
      if (!ReadFile(port.handle, scratch, sizeof scratch, &got, nullptr)) return RS_RECEIVE_FAILED;
      std::size_t taken = lines.Feed(scratch, got);
      port.pending.append(scratch + taken, got - taken);
    }
    return lines.Overflowed() ? RS_RECEIVE_FAILED : RS_OK;
  }

 private:
  struct Port {
    HANDLE handle;
    std::string pending;  // bytes that arrived after the last complete reply
  };

  static bool Discard(HANDLE h) {
    if (!SetReadTimeouts(h, 0)) return false;
    char scratch[512];
    DWORD got = 0;
    do {
      if (!ReadFile(h, scratch, sizeof scratch, &got, nullptr)) return false;
    } while (got > 0);
    return true;
  }

  std::map<std::string, Port> ports_;
};

}  // namespace

std::unique_ptr<SerialTransport> MakeSystemSerialTransport() { return std::make_unique<Win32SerialTransport>(); }
