// The port's failure codes, the one set every layer of the link returns; each is reported by the
// caller as category 200 with the code as detail.
#pragma once

#include <windows.h>

namespace tintra::link {

inline constexpr LONG PORT_E_TIMEOUT_DATA = -201;      // Open: TimeOut above 30000
inline constexpr LONG PORT_E_USB_OPEN = -202;          // Open: the USB unit is absent or unreachable
inline constexpr LONG PORT_E_USB_FIFO_SEND = -203;     // (a USB unit's own faults, which the
inline constexpr LONG PORT_E_USB_FIFO_RECEIVE = -204;  //  endpoints here cannot have; kept for
inline constexpr LONG PORT_E_USB_DMA_SEND = -205;      //  their messages)
inline constexpr LONG PORT_E_USB_DMA_RECEIVE = -206;
inline constexpr LONG PORT_E_RS_OPEN = -207;           // Open: the serial port cannot be opened
inline constexpr LONG PORT_E_RS_SET_PARAM = -208;      // Open: the line settings were refused
inline constexpr LONG PORT_E_RS_GET_PARAM = -209;      // Open: the line settings cannot be read
inline constexpr LONG PORT_E_USB_SEND = -210;
inline constexpr LONG PORT_E_RS_SEND = -211;           // also: no instrument answered the presence probe
inline constexpr LONG PORT_E_RS_CLOSED = -212;         // the serial port is not open
inline constexpr LONG PORT_E_USB_RECEIVE = -213;
inline constexpr LONG PORT_E_RS_RECEIVE = -214;        // read error, hang-up, or a reply longer than the buffer
inline constexpr LONG PORT_E_RS_TIMEOUT = -215;

}  // namespace tintra::link
