// The port parameter record handed to CCommPort::Open and kept by the port after a successful open.
#pragma once

#include <windows.h>

#include <string>

struct CommParam {
  LONG PortNO = 0;                      // USB unit 0..4, or serial port number 1..255
  std::basic_string<OLECHAR> PortID;    // "USB" selects USB; any other text names a serial port
  LONG BaudRate = 0;
  BYTE ByteSize = 0;                    // data bits
  BYTE Parity = 0;                      // Windows coding: 0 none, 1 odd, 2 even, 3 mark, 4 space
  BYTE StopBits = 0;                    // Windows coding: 0 one, 1 one and a half, 2 two
  LONG RsOpenOption = 0;                // see serial_transport.h
  LONG TimeOut = 0;                     // ms; compared as unsigned, at most 30000
  LONG RsIOOption = 0;                  // see serial_transport.h
};
