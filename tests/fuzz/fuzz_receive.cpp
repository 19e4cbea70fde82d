// The port's receive paths fed with arbitrary bytes through the real transports: a pty for the
// serial line and a UNIX socket for the USB endpoint (the bytes include the transfer headers).
// Every receive must end with a port code or success, inside the caller's buffer.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_port.h"
#include "unix_peer.h"

namespace {

using tintra::link::CCommPort;
using tintra::link::InstrumentParam;
using tintra::link::LinkKind;

constexpr LONG kTimeOutMs = 2;

std::string& RigDirectory() {
  static std::string dir;
  return dir;
}

void RemoveRigDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(RigDirectory(), ignored);
}

struct Rig {
  std::string dir;
  int master = -1;
  std::unique_ptr<test_support::UnixPeer> usbPeer;
  int peer = -1;  // the accepted USB connection
  CCommPort serial;
  CCommPort usb;

  Rig() {
    char pattern[] = "/tmp/tintra-fuzz-XXXXXX";
    dir = mkdtemp(pattern);
    RigDirectory() = dir;
    std::atexit(RemoveRigDirectory);
    setenv("TINTRA_DEVICES", dir.c_str(), 1);

    int slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::filesystem::create_symlink(name, dir + "/com1");
    // Answer the presence probe once; the line is then the fuzzer's.
    std::thread answer([this] {
      std::string in;
      char c;
      while (in.find("A\r") == std::string::npos && read(master, &c, 1) == 1) in += c;
      (void)!write(master, "ER10\r", 5);
    });
    auto p = InstrumentParam(LinkKind::Serial, 1, 38400, 1000);
    p.RsIOOption = 0;
    if (serial.Open(p) != 0) std::abort();
    answer.join();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    usbPeer = std::make_unique<test_support::UnixPeer>(dir + "/usb.sock");
    std::ofstream(dir + "/usb1") << usbPeer->Address() << "\n";
    if (usb.Open(InstrumentParam(LinkKind::Usb, 1, 38400, kTimeOutMs)) != 0) std::abort();
    peer = usbPeer->Accept();
    fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK);
  }
};

void Drain(int fd) {
  char scratch[512];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
}

bool IsPortCode(LONG code) { return code == 0 || (code <= -201 && code >= -215); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 3) return 0;
  const LONG lines = 1 + data[0] % 6;
  const LONG byteCount = 1 + data[1] * 4;  // up to four USB chunks
  const bool small = data[2] & 1;          // a caller's buffer smaller than the reply may need
  data += 3;
  size -= 3;
  const std::size_t usbRoom = static_cast<std::size_t>((byteCount + 249) / 250 * 250 + 1);
  const std::size_t capacity = small ? 1 + size / 2 : (usbRoom > 256 ? usbRoom : 256);

  // Serial: the command goes out (stale input discarded), the bytes come back.
  if (rig.serial.Send("IDO\r", kTimeOutMs) != 0) std::abort();
  Drain(rig.master);
  (void)!write(rig.master, data, size);
  std::vector<char> buffer(capacity);
  LONG code = rig.serial.Receive(buffer.data(), buffer.size(), lines, byteCount, kTimeOutMs);
  if (!IsPortCode(code)) __builtin_trap();

  // USB: the same bytes as the raw stream of the endpoint, headers and all.
  if (rig.usb.Send("IDO\r") != 0) std::abort();
  Drain(rig.peer);
  (void)!send(rig.peer, data, size, MSG_NOSIGNAL);
  std::vector<char> usbBuffer(capacity);
  code = rig.usb.Receive(usbBuffer.data(), usbBuffer.size(), lines, byteCount);
  if (!IsPortCode(code)) __builtin_trap();
  return 0;
}
