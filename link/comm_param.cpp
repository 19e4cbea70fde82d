/*
 * Fills the port record for an instrument; only the port text depends on the link kind, and
 * nothing is validated here.
 */
#include "link/comm_param.h"

namespace tintra::link {

CommParam InstrumentParam(LinkKind kind, LONG portNumber, LONG baudRate, LONG timeOut) {
  CommParam p;
  p.PortNO = portNumber;
  if (kind == LinkKind::Usb) {
    p.PortID = OLESTR("USB");
  } else {
    const std::string id = "COM" + std::to_string(portNumber);
    // Widens the characters one by one, which suffices for ASCII: port 3 becomes "COM3".
    p.PortID.assign(id.begin(), id.end());
  }
  p.BaudRate = baudRate;
  p.ByteSize = 7;
  p.Parity = 2;    // even
  p.StopBits = 2;  // two
  p.RsOpenOption = kRsOptionFlushAtOpen;
  p.TimeOut = timeOut;
  p.RsIOOption = kRsOptionDrainSend;
  return p;
}

}  // namespace tintra::link
