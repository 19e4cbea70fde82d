// Opening a serial device: the platform's part of a serial open.
#pragma once

#include <windows.h>

#include <string>

#include "link/line.h"

namespace tintra::link {

// A character format in the Windows coding of the parameter record: parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two.
struct SerialFormat {
  LONG baudRate = 0;
  BYTE byteSize = 0;
  BYTE parity = 0;
  BYTE stopBits = 0;
};

// Opens the device at `path` raw, with `format` and no flow control; `flushAtOpen` drops what the
// line holds in both directions. Fails with PORT_E_RS_OPEN (it cannot be opened),
// PORT_E_RS_GET_PARAM (its settings cannot be read: no serial line) or PORT_E_RS_SET_PARAM (the
// format is refused).
OpenResult<Line> OpenSerialDevice(const std::string& path, const SerialFormat& format, bool flushAtOpen);

}  // namespace tintra::link
