// The serial transport as the port sees it: a port name per call and a small set of result
// values, which the port maps to its own codes.
//
// Options (bit 0; the other bits are reserved and ignored; the server always passes 1):
//   RsOpenOption bit 0: discard whatever the line holds, in both directions, when it is opened.
//   RsIOOption bit 0:   Send returns only once the command has left the host (drained), so that
//                       a time-out of the reply that follows does not include queued output.
// Independent of the options, Send first discards any input still pending, so that a reply
// that arrived after its time-out is never taken as the reply to the next command.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

inline constexpr LONG RS_OK = 0;
inline constexpr LONG RS_OPEN_FAILED = 1;        // the port cannot be opened
inline constexpr LONG RS_GET_PARAM_FAILED = 2;   // reading the line settings failed
inline constexpr LONG RS_NOT_OPEN = 3;           // Send on a port that is not open
inline constexpr LONG RS_RECEIVE_NOT_OPEN = 4;   // Receive on a port that is not open
inline constexpr LONG RS_TIMEOUT = 5;            // Receive: the lines did not arrive in time
inline constexpr LONG RS_SET_PARAM_FAILED = 6;   // the line settings were refused
inline constexpr LONG RS_SEND_FAILED = 7;
inline constexpr LONG RS_RECEIVE_FAILED = 8;     // read error, hang-up, or a reply longer than the buffer

inline constexpr LONG kRsOptionFlushAtOpen = 1;   // RsOpenOption bit 0
inline constexpr LONG kRsOptionDrainSend = 1;     // RsIOOption bit 0

class SerialTransport {
 public:
  virtual ~SerialTransport() = default;
  virtual LONG Open(const char* name, LONG baudRate, BYTE byteSize, BYTE parity, BYTE stopBits,
                    LONG option) = 0;
  // Closing a port that is not open does nothing.
  virtual void Close(const char* name) = 0;
  virtual LONG Send(const char* name, const char* text, LONG option) = 0;
  // Waits until `lineCount` carriage-return-terminated lines have arrived or `timeoutMs` has
  // passed. Writes at most `capacity` bytes into `buffer`; a reply that does not fit is a
  // receive failure, and the rest of it is read and dropped.
  virtual LONG Receive(const char* name, char* buffer, std::size_t capacity, LONG lineCount,
                       LONG timeoutMs, LONG option) = 0;
};

// The transport over the system's serial devices (termios on Linux, the comm API on Windows).
std::unique_ptr<SerialTransport> MakeSystemSerialTransport();
