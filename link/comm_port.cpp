#include "link/comm_port.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr DWORD kUsbSettleMs = 50;   // the USB unit needs a moment after its open
constexpr int kPresenceAttempts = 5;
constexpr LONG kInvalidCommandCode = 10;

bool IsUsbPortID(const std::basic_string<OLECHAR>& id) { return id == OLESTR("USB"); }

LONG UsbOpenCode(LONG result) {
  switch (result) {
    case USB_OPEN_NO_DEVICE: return PORT_E_USB_OPEN;
    case USB_OPEN_FIFO_SEND: return PORT_E_USB_FIFO_SEND;
    case USB_OPEN_FIFO_RECEIVE: return PORT_E_USB_FIFO_RECEIVE;
    case USB_OPEN_DMA_SEND: return PORT_E_USB_DMA_SEND;
    default: return PORT_E_USB_DMA_RECEIVE;
  }
}

LONG SerialOpenCode(LONG result) {
  switch (result) {
    case RS_OPEN_FAILED: return PORT_E_RS_OPEN;
    case RS_SET_PARAM_FAILED: return PORT_E_RS_SET_PARAM;
    default: return PORT_E_RS_GET_PARAM;
  }
}

}  // namespace

CCommPort::CCommPort() : CCommPort(MakeDeviceUsbTransport(), MakeSystemSerialTransport()) {}

CCommPort::CCommPort(std::unique_ptr<UsbTransport> usb, std::unique_ptr<SerialTransport> serial)
    : usb_(std::move(usb)), serial_(std::move(serial)), ownerThread_(GetCurrentThreadId()) {}

CCommPort::~CCommPort() { Close(); }

std::string CCommPort::SerialName() const {
  const auto& id = param_.PortID;
  if (id.empty()) return {};
  int size = WideCharToMultiByte(CP_ACP, 0, id.data(), static_cast<int>(id.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return {};
  std::string name(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, id.data(), static_cast<int>(id.size()), name.data(), size,
                      nullptr, nullptr);
  return name;
}

LONG CCommPort::EffectiveTimeOut(LONG timeOut) const {
  return (timeOut > 0 && timeOut <= kMaxTimeOut) ? timeOut : param_.TimeOut;
}

LONG CCommPort::Open(CommParam param) {
  if (static_cast<ULONG>(param.TimeOut) > static_cast<ULONG>(kMaxTimeOut)) return PORT_E_TIMEOUT_DATA;

  if (IsUsbPortID(param.PortID)) {
    LONG result = usb_->Open(param.PortNO);
    if (result != USB_OPEN_OK) return UsbOpenCode(result);
    isUSB_ = 1;
    param_ = std::move(param);
    Sleep(kUsbSettleMs);
    return 0;
  }

  // The name is converted from the new record, not the stored one, which still names the
  // previous link until this open succeeds.
  CommParam previous = std::move(param_);
  param_ = std::move(param);
  const std::string name = SerialName();
  LONG result = serial_->Open(name.c_str(), param_.BaudRate, param_.ByteSize, param_.Parity,
                              param_.StopBits, param_.RsOpenOption);
  if (result != RS_OK) {
    param_ = std::move(previous);
    return SerialOpenCode(result);
  }
  isUSB_ = 0;
  // The port stays open when no instrument answers; the next Close closes it.
  return ProbeSerialPresence() ? 0 : PORT_E_RS_SEND;
}

bool CCommPort::ProbeSerialPresence() {
  // An instrument answers the unknown command "A" with "ER10"; anything else is no instrument.
  for (int attempt = 0; attempt < kPresenceAttempts; ++attempt) {
    std::array<char, 10> command{'A', '\r'};
    if (Send(command.data()) != 0) continue;
    std::array<char, 256> reply{};
    if (Receive(reply.data(), reply.size(), 1, 5) != 0) continue;
    std::array<LONG, kMaxReplyFields> offsets{};
    std::array<LONG, 1> lineStarts{};
    SplitFields(reply.data(), static_cast<LONG>(reply.size()), 1, offsets.data(), kMaxReplyFields,
                lineStarts.data(), static_cast<LONG>(lineStarts.size()));
    if (ParseResult(std::string_view(reply.data(), reply.size())).Code == kInvalidCommandCode) return true;
  }
  return false;
}

void CCommPort::Close() {
  if (isUSB_ == 1) {
    usb_->Close(param_.PortNO);
  } else {
    serial_->Close(SerialName().c_str());
  }
}

LONG CCommPort::Send(const char* text, LONG timeOut) {
  const LONG effective = EffectiveTimeOut(timeOut);
  const auto length = static_cast<LONG>(std::char_traits<char>::length(text));
  if (isUSB_ == 1) {
    return usb_->Send(param_.PortNO, text, effective, length) < 0 ? PORT_E_USB_SEND : 0;
  }
  switch (serial_->Send(SerialName().c_str(), text, param_.RsIOOption)) {
    case RS_OK: return 0;
    case RS_SEND_FAILED: return PORT_E_RS_SEND;
    default: return PORT_E_RS_CLOSED;
  }
}

LONG CCommPort::Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG byteCount, LONG timeOut) {
  const LONG effective = EffectiveTimeOut(timeOut);
  if (isUSB_ == 1) {
    // One byte stays free for the carriage return stored after a reply that lacks it.
    if (capacity == 0) return PORT_E_USB_RECEIVE;
    const std::size_t usable = capacity - 1;
    std::size_t total = 0;
    for (std::size_t offset = 0; static_cast<LONGLONG>(offset) < byteCount; offset += kUsbChunkBytes) {
      if (offset >= usable) return PORT_E_USB_RECEIVE;
      const auto room = static_cast<LONG>(std::min<std::size_t>(kUsbChunkBytes, usable - offset));
      LONG count = usb_->ReadChunk(param_.PortNO, buffer + offset, effective, room);
      if (count < 0 || count > room) return PORT_E_USB_RECEIVE;
      total += static_cast<std::size_t>(count);
    }
    // Chunks land at multiples of 250 whatever the previous count, so the sum can point past
    // the bytes actually delivered; it stays within the buffer since every chunk fit.
    if (total >= capacity) return PORT_E_USB_RECEIVE;
    if (total == 0 || buffer[total - 1] != '\r') buffer[total] = '\r';
    return 0;
  }
  switch (serial_->Receive(SerialName().c_str(), buffer, capacity, lineCount, effective, param_.RsIOOption)) {
    case RS_OK: return 0;
    case RS_RECEIVE_FAILED: return PORT_E_RS_RECEIVE;
    case RS_RECEIVE_NOT_OPEN: return PORT_E_RS_CLOSED;
    default: return PORT_E_RS_TIMEOUT;
  }
}

HRESULT CCommPort::GetPortID(BSTR* PortIDVal) const {
  if (PortIDVal == nullptr) return E_POINTER;
  *PortIDVal = SysAllocStringLen(param_.PortID.data(), static_cast<UINT>(param_.PortID.size()));
  return S_OK;
}
