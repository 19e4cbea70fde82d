// Serial devices over the Win32 communications API on "\\.\COMn": the requested character
// format, no flow control; a read waits for the first byte up to its time-out, then takes what
// has arrived.
#include <windows.h>

#include "link/port_codes.h"
#include "link/serial_device.h"

namespace tintra::link {
namespace {

bool SupportedFormat(const SerialFormat& f) {
  switch (f.baudRate) {
    case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400:
    case 57600: case 115200:
      break;
    default:
      return false;
  }
  // One and a half stop bits are refused as on the other platforms.
  return f.byteSize >= 5 && f.byteSize <= 8 && f.parity <= 4 && (f.stopBits == 0 || f.stopBits == 2);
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

class CommLine final : public Line {
 public:
  explicit CommLine(HANDLE h) : handle_(h) {}
  ~CommLine() override { CloseHandle(handle_); }

  bool SetTimeouts(DWORD readWaitMs, DWORD writeLimitMs) {
    // MAXDWORD/0/0: return at once with what is there. Otherwise wait up to the constant, and
    // return once the bytes have stopped coming for a millisecond: the caller reads on until its
    // line is complete. (Wine waits out the whole constant for MAXDWORD/MAXDWORD/constant even
    // when bytes have come.)
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = readWaitMs == 0 ? MAXDWORD : 1;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = readWaitMs;
    t.WriteTotalTimeoutConstant = writeLimitMs;
    if (set_ && t.ReadIntervalTimeout == current_.ReadIntervalTimeout &&
        t.ReadTotalTimeoutConstant == current_.ReadTotalTimeoutConstant &&
        t.WriteTotalTimeoutConstant == current_.WriteTotalTimeoutConstant) {
      return true;
    }
    if (!SetCommTimeouts(handle_, &t)) return false;
    current_ = t;
    set_ = true;
    return true;
  }

  long ReadNow(char* destination, std::size_t capacity) override { return Read(destination, capacity, 0); }

  long Read(char* destination, std::size_t capacity, int timeoutMs) override {
    if (!SetTimeouts(static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs), current_.WriteTotalTimeoutConstant)) return -1;
    DWORD got = 0;
    const DWORD most = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    if (!ReadFile(handle_, destination, most, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

  bool Write(const char* data, std::size_t length, int timeoutMs) override {
    if (length > MAXDWORD) return false;
    if (!SetTimeouts(current_.ReadTotalTimeoutConstant, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs))) return false;
    DWORD written = 0;
    return WriteFile(handle_, data, static_cast<DWORD>(length), &written, nullptr) && written == length;
  }

  void FlushInput() override { PurgeComm(handle_, PURGE_RXCLEAR); }
  bool Drain() override { return FlushFileBuffers(handle_) != 0; }

 private:
  HANDLE handle_;
  COMMTIMEOUTS current_{};
  bool set_ = false;
};

}  // namespace

OpenResult<Line> OpenSerialDevice(const std::string& path, const SerialFormat& format, bool flushAtOpen) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {nullptr, PORT_E_RS_OPEN};
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    CloseHandle(h);
    return {nullptr, PORT_E_RS_GET_PARAM};
  }
  dcb.BaudRate = static_cast<DWORD>(format.baudRate);
  dcb.ByteSize = format.byteSize;
  dcb.Parity = format.parity;
  dcb.StopBits = format.stopBits;
  dcb.fBinary = TRUE;
  dcb.fParity = format.parity != NOPARITY;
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
  auto line = std::make_unique<CommLine>(h);
  if (!SupportedFormat(format) || !ApplyState(h, dcb) || !line->SetTimeouts(0, 0)) return {nullptr, PORT_E_RS_SET_PARAM};
  if (flushAtOpen) PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return {std::move(line), 0};
}

}  // namespace tintra::link
