// A simulator claims the link path and socket file it serves: a second one started on them
// refuses and leaves the first serving; what is left of a run that died is taken over; what
// belongs to someone else is left alone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>

#include "kro_sim.h"
#include "link_clients.h"
#include "scratch.h"

namespace krosim {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// The tests send IDO as a sign of life: this exact reply shows that a simulator is serving at the
// endpoint.
const std::string kIdoReply = "OK00,Kro-B2,Ver.1.20\r";

// Stream buffer iterators keep spaces and line ends, so contents can be compared exactly. A file
// that can't be opened reads as an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message a refused start gives, or "" when it did not refuse.
template <typename Start>
std::string refusal(Start start) {
  // Exceptions of other types pass through and fail the test, so a start that breaks in an
  // unexpected way isn't taken for a refusal.
  try {
    start();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

// A socket bound at `path` by someone else; listening or not.
struct ForeignSocket {
  int fd = -1;
  ForeignSocket(const std::string& path, bool listening) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure was zeroed and the copy stops one byte short, so the path always ends in a
    // NUL.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    if (listening && listen(fd, 4) != 0) throw std::runtime_error("listen");
  }
  // Closing the descriptor doesn't remove the socket file. The row with a socket nobody serves
  // depends on that.
  ~ForeignSocket() { ::close(fd); }
};

// Connecting to a Unix socket file fails when nobody listens on it. It succeeds without an accept
// call as long as the queue has room, so ForeignSocket needs no thread to answer.
bool accepts_connections(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Both simulators live in this process, so the claim has to hold even between two of them here,
// and the message names our own process id.
TEST(LinkClaims, ASecondSimulatorOnTheSameLinkPathRefusesAndTheFirstServesOn) {
  Scratch s;
  const std::string link = s.path("com1");
  Simulator first;
  first.start_serial(link);
  // The target is kept to show later that the refused start didn't point the link elsewhere.
  const fs::path target = fs::read_symlink(link);
  test::SerialClient port(link);
  EXPECT_EQ(port.exchange("IDO"), kIdoReply);
  {
    Simulator second;
    const std::string why = refusal([&] { second.start_serial(link); });
    EXPECT_NE(why.find(link + " is in use by another kro-sim (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << why;
  }  // the second one is gone, and has taken nothing with it
  EXPECT_EQ(fs::read_symlink(link), target);
  EXPECT_EQ(port.exchange("STR,3"), "OK00,00\r");
  // The open port could go on working with the link gone, so a new client opens the path again.
  test::SerialClient again(link);
  EXPECT_EQ(again.exchange("IDO"), kIdoReply);
  again.close();
  port.close();
  first.stop();
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(link + ".lock"));
}

// The refused simulator is destroyed at the end of the inner block, and the checks after it show
// that its cleanup left the socket file of the first in place.
TEST(LinkClaims, ASecondSimulatorOnTheSameSocketRefusesAndTheFirstServesOn) {
  Scratch s;
  const std::string sock = s.path("usb0.sock");
  Simulator first;
  first.start_usb("unix:" + sock);
  {
    Simulator second;
    const std::string why = refusal([&] { second.start_usb("unix:" + sock); });
    EXPECT_NE(why.find(sock + " is in use by another kro-sim"), std::string::npos) << why;
    // The same endpoint as a link path is refused as well.
    EXPECT_NE(refusal([&] { second.start_serial(sock); }).find("in use"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_socket(sock));
  test::UsbClient usb("unix:" + sock);
  EXPECT_EQ(usb.exchange("IDO"), kIdoReply);
  usb.close();
  first.stop();
  EXPECT_FALSE(fs::exists(sock));
  EXPECT_FALSE(fs::exists(sock + ".lock"));
}

TEST(LinkClaims, ATcpPortInUseIsRefused) {
  Simulator first;
  // Port 0 lets the system pick a free one. The returned address names the actual port, which the
  // second start then asks for.
  const std::string address = first.start_usb("tcp:127.0.0.1:0");
  Simulator second;
  EXPECT_NE(refusal([&] { second.start_usb(address); }).find(address + " is in use"), std::string::npos);
  test::UsbClient usb(address);
  EXPECT_EQ(usb.exchange("IDO"), kIdoReply);
}

// What is found at the path decides: the remains of a run that died are taken over, anything
// of someone else's is refused and left exactly as it was.
TEST(LinkClaims, RemainsAreTakenOverAndForeignFilesLeftAlone) {
  struct Case {
    // The pointer returned by prepare keeps a foreign socket open for the length of the row. It is
    // null for rows that leave just files behind, and later tells whether there is a server to
    // check.
    const char* label;
    std::function<std::shared_ptr<void>(const std::string& path)> prepare;  // keeps what it made
    bool usb;
    std::string refused;  // "" when the start succeeds
  };
  auto nothing = [](const std::string&) { return std::shared_ptr<void>(); };
  auto stale_lock = [](const std::string& path) {
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the simulator starts. The process number lies far above what Linux hands out.
    std::ofstream(path + ".lock") << "kro-sim 999999999\n";  // nobody holds it
    return std::shared_ptr<void>();
  };
  auto foreign_lock = [](const std::string& path) {
    std::ofstream(path + ".lock") << "precious";
    return std::shared_ptr<void>();
  };
  auto plain_file = [](const std::string& path) {
    std::ofstream(path) << "precious";
    return std::shared_ptr<void>();
  };
  const Case cases[] = {
      {"a link of a run that died", [](const std::string& path) {
         // The target doesn't exist, as when the terminal behind the link went away with its
         // process.
         fs::create_symlink("/dev/pts/999999", path);
         std::ofstream(path + ".lock") << "kro-sim 999999999\n";
         return std::shared_ptr<void>();
       }, false, ""},
      {"a lock file of a run that died, serial", stale_lock, false, ""},
      {"a lock file of a run that died, usb", stale_lock, true, ""},
      {"a socket nobody serves", [](const std::string& path) {
         ForeignSocket(path, false);  // bound and closed: the file stays behind
         return std::shared_ptr<void>();
       }, true, ""},
      {"a socket another program serves", [](const std::string& path) {
         // The shared pointer remembers the real type, so the socket is still closed properly
         // through a pointer to void.
         return std::static_pointer_cast<void>(std::make_shared<ForeignSocket>(path, true));
       }, true, "served by another program"},
      {"a file at the socket path", plain_file, true, "is not a socket"},
      {"a file at the link path", plain_file, false, "is not a symbolic link"},
      {"someone else's lock file, serial", foreign_lock, false, "not a kro-sim lock file"},
      {"someone else's lock file, usb", foreign_lock, true, "not a kro-sim lock file"},
      {"nothing there", nothing, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scratch s;
    const std::string path = s.path("endpoint");
    const auto kept = c.prepare(path);
    // The state of both files is recorded before the start, so that a refusal can be compared with
    // what was there.
    const bool had_lock = fs::exists(path + ".lock");
    const std::string lock_before = had_lock ? read_text(path + ".lock") : "";
    // symlink_status looks at the link itself; a plain exists would follow the dangling link and
    // report nothing there.
    const bool had_file = fs::exists(fs::symlink_status(path));
    const std::string file_before = fs::is_regular_file(path) ? read_text(path) : "";
    Simulator sim;
    const std::string why =
        refusal([&] { c.usb ? sim.start_usb("unix:" + path) : sim.start_serial(path); });
    if (c.refused.empty()) {
      EXPECT_EQ(why, "");
      if (c.usb) {
        test::UsbClient usb("unix:" + path);
        EXPECT_EQ(usb.exchange("IDO"), kIdoReply);
      } else {
        test::SerialClient port(path);
        EXPECT_EQ(port.exchange("IDO"), kIdoReply);
      }
      // Stopping must remove the endpoint and its lock file, including those taken over from the
      // dead run.
      sim.stop();
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "removed at stop";
      EXPECT_FALSE(fs::exists(path + ".lock")) << "removed at stop";
      continue;
    }
    EXPECT_NE(why.find(c.refused), std::string::npos) << why;
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), had_file);
    if (!file_before.empty()) {
      EXPECT_EQ(read_text(path), file_before);
    }
    // This covers both directions: a foreign lock file must still be there, and where there was
    // none the refused start must have removed its own.
    EXPECT_EQ(fs::exists(path + ".lock"), had_lock) << "a refused start leaves no lock file";
    if (had_lock) {
      EXPECT_EQ(read_text(path + ".lock"), lock_before);
    }
    if (kept) {
      EXPECT_TRUE(accepts_connections(path)) << "the other program still serves";
    }
  }
}

// The message has to mention the empty path, so a failure from some later step wouldn't pass.
TEST(LinkClaims, AnEmptyLinkPathIsRefused) {
  Simulator sim;
  EXPECT_NE(refusal([&] { sim.start_serial(std::string()); }).find("empty"), std::string::npos);
}

}  // namespace
}  // namespace krosim
