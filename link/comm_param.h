// The port parameter record handed to CCommPort::Open and kept by the port after a successful
// open, and the one place that fills it for an instrument.
#pragma once

#include <windows.h>

#include <string>

namespace tintra::link {

inline constexpr LONG kDefaultTimeOut = 15000;  // ms

// Option bit 0; the other bits are reserved and ignored. An instrument's record sets both.
//   RsOpenOption: discard whatever the line holds, in both directions, when it is opened.
//   RsIOOption:   a send returns only once the command has left the host (drained), so that the
//                 time-out of the reply that follows does not include queued output.
// Independent of the options, a send first discards any input still pending, so that a reply
// that arrived after its time-out is never taken as the reply to the next command.
inline constexpr LONG kRsOptionFlushAtOpen = 1;
inline constexpr LONG kRsOptionDrainSend = 1;

struct CommParam {
  LONG PortNO = 0;                      // USB unit 0..4, or serial port number 1..255
  std::basic_string<OLECHAR> PortID;    // "USB" selects USB; any other text names a serial port
  LONG BaudRate = 0;
  BYTE ByteSize = 0;                    // data bits
  BYTE Parity = 0;                      // Windows coding: 0 none, 1 odd, 2 even, 3 mark, 4 space
  BYTE StopBits = 0;                    // Windows coding: 0 one, 1 one and a half, 2 two
  LONG RsOpenOption = 0;
  LONG TimeOut = 0;                     // ms; compared as unsigned, at most 30000
  LONG RsIOOption = 0;
};

enum class LinkKind { Usb, Serial };

// The record an instrument is opened with: USB unit `portNumber` ("USB"), or serial port
// "COM<portNumber>" at `baudRate`; the instrument's line settings (7 data bits, even parity, two
// stop bits), both options set, and the time-out.
CommParam InstrumentParam(LinkKind kind, LONG portNumber, LONG baudRate, LONG timeOut = kDefaultTimeOut);

}  // namespace tintra::link
