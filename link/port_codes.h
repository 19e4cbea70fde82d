// The port's failure codes; each is reported by the caller as category 200 with the code as detail.
#pragma once

#include <windows.h>

inline constexpr LONG PORT_E_TIMEOUT_DATA = -201;
inline constexpr LONG PORT_E_USB_OPEN = -202;
inline constexpr LONG PORT_E_USB_FIFO_SEND = -203;
inline constexpr LONG PORT_E_USB_FIFO_RECEIVE = -204;
inline constexpr LONG PORT_E_USB_DMA_SEND = -205;
inline constexpr LONG PORT_E_USB_DMA_RECEIVE = -206;
inline constexpr LONG PORT_E_RS_OPEN = -207;
inline constexpr LONG PORT_E_RS_SET_PARAM = -208;
inline constexpr LONG PORT_E_RS_GET_PARAM = -209;
inline constexpr LONG PORT_E_USB_SEND = -210;
inline constexpr LONG PORT_E_RS_SEND = -211;
inline constexpr LONG PORT_E_RS_CLOSED = -212;
inline constexpr LONG PORT_E_USB_RECEIVE = -213;
inline constexpr LONG PORT_E_RS_RECEIVE = -214;
inline constexpr LONG PORT_E_RS_TIMEOUT = -215;
