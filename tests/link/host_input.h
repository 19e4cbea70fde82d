// Waits, without reading anything, until bytes have arrived at the host's end of a link that
// nobody has read yet. A test whose simulator answers late must know that the late reply is
// there before the port sends again: the port discards what has arrived by then, and no link
// can tell a reply still on its way from the answer to the next command.
#pragma once

#include <string>

// `hostEnd` names the end the port opened: a serial line's or tty's path (watched through a
// descriptor of its own on the same line), or the address the port connected to, "unix:PATH" or
// "tcp:127.0.0.1:PORT" (watched through this process's socket connected there, which is the
// port's). False when nothing arrived within `timeoutMs`, or no such end exists.
bool AwaitHostInput(const std::string& hostEnd, int timeoutMs);
