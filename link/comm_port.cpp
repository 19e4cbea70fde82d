#include "link/comm_port.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "link/reply.h"

namespace tintra::link {
namespace {

constexpr DWORD kUsbSettleMs = 50;   // the USB unit needs a moment after its open
constexpr int kPresenceAttempts = 5;
constexpr LONG kInvalidCommandCode = 10;

bool IsUsbPortID(const std::basic_string<OLECHAR>& id) { return id == OLESTR("USB"); }

// The port name as the serial devices take it: 8-bit text in the ANSI code page.
std::string SerialName(const std::basic_string<OLECHAR>& id) {
  if (id.empty()) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, id.data(), static_cast<int>(id.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string name(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, id.data(), static_cast<int>(id.size()), name.data(), size, nullptr, nullptr);
  return name;
}

// The calling thread's id, asked of the system once per thread: an exchange checks it twice.
DWORD CallingThread() {
  thread_local const DWORD id = GetCurrentThreadId();
  return id;
}

}  // namespace

CCommPort::CCommPort() : CCommPort(SystemDevices()) {}

CCommPort::CCommPort(std::unique_ptr<Devices> devices)
    : devices_(std::move(devices)), ownerThread_(CallingThread()) {}

CCommPort::~CCommPort() { Close(); }

bool CCommPort::OnOwnerThread() const { return CallingThread() == ownerThread_; }

LONG CCommPort::EffectiveTimeOut(LONG timeOut) const {
  return (timeOut > 0 && timeOut <= kMaxTimeOut) ? timeOut : param_.TimeOut;
}

LONG CCommPort::Open(CommParam param) {
  if (static_cast<ULONG>(param.TimeOut) > static_cast<ULONG>(kMaxTimeOut)) return PORT_E_TIMEOUT_DATA;
  if (!IsUsbPortID(param.PortID)) return OpenSerial(std::move(param));
  auto endpoint = devices_->OpenUsb(param.PortNO);
  if (!endpoint) return PORT_E_USB_OPEN;
  usb_ = std::move(endpoint);
  isUSB_ = 1;
  param_ = std::move(param);
  Sleep(kUsbSettleMs);
  return 0;
}

LONG CCommPort::OpenSerial(CommParam param) {
  const SerialFormat format{param.BaudRate, param.ByteSize, param.Parity, param.StopBits};
  auto opened = devices_->OpenSerial(SerialName(param.PortID), format, param.RsOpenOption);
  if (!opened.opened) return opened.code;
  serial_ = std::move(opened.opened);
  isUSB_ = 0;
  param_ = std::move(param);
  // The port stays open when no instrument answers; the next Close closes it.
  return ProbeSerialPresence() ? 0 : PORT_E_RS_SEND;
}

bool CCommPort::ProbeSerialPresence() {
  // An instrument answers the unknown command "A" with "ER10"; anything else is no instrument.
  for (int attempt = 0; attempt < kPresenceAttempts; ++attempt) {
    std::array<char, 10> command{'A', '\r'};
    if (Send(command.data()) != 0) continue;
    Reply reply;
    if (Receive(reply.Data(), reply.Capacity(), 1, 5) != 0) continue;
    reply.Split(1);
    if (reply.Result().Code == kInvalidCommandCode) return true;
  }
  return false;
}

void CCommPort::Close() {
  if (isUSB_ == 1) {
    usb_.reset();
  } else {
    serial_.reset();
  }
}

LONG CCommPort::Send(const char* text, LONG timeOut) {
  const LONG effective = EffectiveTimeOut(timeOut);
  const std::size_t length = std::char_traits<char>::length(text);
  if (isUSB_ == 1) return usb_ && usb_->Send(text, length, effective) ? 0 : PORT_E_USB_SEND;
  // The serial send has no time-out of its own.
  return serial_ ? serial_->Send(text, param_.RsIOOption) : PORT_E_RS_CLOSED;
}

LONG CCommPort::Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG byteCount, LONG timeOut) {
  const LONG effective = EffectiveTimeOut(timeOut);
  if (isUSB_ == 1) return ReceiveUsb(buffer, capacity, byteCount, effective);
  // The byte count is not used on serial: the reply ends with its last line.
  return serial_ ? serial_->Receive(buffer, capacity, lineCount, effective, param_.RsIOOption) : PORT_E_RS_CLOSED;
}

LONG CCommPort::ReceiveUsb(char* buffer, std::size_t capacity, LONG byteCount, LONG timeOut) {
  // One byte stays free for the carriage return stored after a reply that lacks it.
  if (!usb_ || capacity == 0) return PORT_E_USB_RECEIVE;
  const std::size_t usable = capacity - 1;
  std::size_t total = 0;
  for (std::size_t offset = 0; static_cast<LONGLONG>(offset) < byteCount; offset += kUsbChunkBytes) {
    if (offset >= usable) return PORT_E_USB_RECEIVE;
    const auto room = static_cast<LONG>(std::min<std::size_t>(kUsbChunkBytes, usable - offset));
    const LONG count = usb_->ReadChunk(buffer + offset, timeOut, room);
    if (count < 0 || count > room) return PORT_E_USB_RECEIVE;
    total += static_cast<std::size_t>(count);
  }
  // Chunks land at multiples of 250 whatever the previous count, so the sum can point past
  // the bytes actually delivered; it stays within the buffer since every chunk fit.
  if (total >= capacity) return PORT_E_USB_RECEIVE;
  if (total == 0 || buffer[total - 1] != '\r') buffer[total] = '\r';
  return 0;
}

HRESULT CCommPort::GetPortID(BSTR* PortIDVal) const {
  if (PortIDVal == nullptr) return E_POINTER;
  *PortIDVal = SysAllocStringLen(param_.PortID.data(), static_cast<UINT>(param_.PortID.size()));
  return S_OK;
}

}  // namespace tintra::link
