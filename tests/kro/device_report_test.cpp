// The device listing over a device directory of the test's own: links to a pty, to a socket
// someone serves and to nothing, address files, names the driver does not read, the default
// serial ports and the adapters of a device folder of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "device_report.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary tree with two directories: dir_ holds the mappings the report
// reads, and dev_ stands in for /dev. A pty supplies a terminal device that really opens, so no
// hardware is needed.
class DeviceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array, and root_ is taken from
    // it only afterwards.
    char pattern[] = "/tmp/kro-devices-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ + "/devices";
    dev_ = root_ + "/dev";
    fs::create_directory(dir_);
    fs::create_directory(dev_);
    // Both ends stay open until TearDown, because the path in ptyName_ is valid only while the pty
    // exists.
    ASSERT_EQ(::openpty(&master_, &slave_, ptyName_, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (listener_ >= 0) ::close(listener_);
    ::close(master_);
    ::close(slave_);
    // Links are removed as links, so the pty they point to is not touched.
    fs::remove_all(root_);
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // report reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }

  // Serves a socket at the path without accepting: the kernel completes connections into the
  // backlog, which is enough for a probe that only connects. listener_ holds one descriptor, so
  // call this once per test.
  std::string Listen(const std::string& path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array and snprintf cuts what does not fit, so test paths must stay
    // short. The one for served.sock has 40 characters.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    return path;
  }

  // A socket file left by a server that has gone: connecting is refused.
  static std::string Stale(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind creates the socket file and close does not remove it, so the path stays with nobody
    // listening behind it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    return path;
  }

  // Indexes lines by name. Lines with the same name would collapse into the last one, so the size
  // of the map counts distinct names.
  std::map<std::string, kro::DeviceLine> ByName(const std::vector<kro::DeviceLine>& lines) {
    std::map<std::string, kro::DeviceLine> named;
    for (const auto& line : lines) named[line.name] = line;
    return named;
  }

  std::string root_, dir_, dev_;
  int master_ = -1, slave_ = -1, listener_ = -1;
  char ptyName_[256] = {};
};

TEST_F(DeviceReportTest, EachEntryWithWhatItPointsToAndWhetherItOpens) {
  fs::create_symlink(ptyName_, dir_ + "/com3");
  // A link may be made to a target that does not exist, which gives a dangling port entry.
  fs::create_symlink(root_ + "/gone", dir_ + "/com4");
  const std::string served = Listen(root_ + "/served.sock");
  // Some address files end in a newline and some do not. Both must be read, and the newline must
  // not show up in pointsTo.
  Write("usb0", "unix:" + served + "\n");
  Write("usb1", "unix:" + Stale(root_ + "/stale.sock"));
  Write("usb4", "unix:" + root_ + "/nothing.sock");
  Write("usb2", "no address here");
  Write("usb3", std::string(ptyName_) + "\n");
  Write("usb7", "unix:" + served);   // not a unit the driver reads
  Write("usb0.lock", "");
  Write("com01", "");

  const kro::DeviceReport report = kro::MakeDeviceReport(dir_, dev_);
  EXPECT_TRUE(report.directoryExists);
  auto entries = ByName(report.entries);
  // Ten names were created and three of them are ignored. This is asserted first because
  // operator[] below would quietly add an empty line for a missing name.
  ASSERT_EQ(entries.size(), 7u);

  // A link is shown with an arrow before its target, while an address file such as usb3 shows the
  // address alone.
  EXPECT_EQ(entries["com3"].pointsTo, std::string("-> ") + ptyName_ + " (terminal device)");
  EXPECT_TRUE(entries["com3"].usable);
  EXPECT_EQ(entries["com3"].verdict, "can be opened");

  EXPECT_FALSE(entries["com4"].usable);
  EXPECT_EQ(entries["com4"].pointsTo, "-> " + root_ + "/gone");
  EXPECT_NE(entries["com4"].verdict.find("missing"), std::string::npos);

  EXPECT_TRUE(entries["usb0"].usable) << entries["usb0"].verdict;
  EXPECT_EQ(entries["usb0"].pointsTo, "unix:" + served + " (socket)");
  EXPECT_FALSE(entries["usb1"].usable);
  // usb1 and usb4 both fail to connect but must be told apart: the first has a socket file without
  // a server, the second no file at all.
  EXPECT_NE(entries["usb1"].verdict.find("nobody serves it"), std::string::npos) << entries["usb1"].verdict;
  EXPECT_FALSE(entries["usb4"].usable);
  EXPECT_EQ(entries["usb4"].verdict, "missing: nothing is there");
  EXPECT_FALSE(entries["usb2"].usable);
  EXPECT_NE(entries["usb2"].verdict.find("names no device"), std::string::npos);
  EXPECT_TRUE(entries["usb3"].usable);
  EXPECT_EQ(entries["usb3"].pointsTo, std::string(ptyName_) + " (terminal device)");

  // The order counts too: the names come out alphabetically, though they were created as usb7,
  // usb0.lock, com01.
  EXPECT_EQ(report.ignored, (std::vector<std::string>{"com01", "usb0.lock", "usb7"}));
}

TEST_F(DeviceReportTest, MissingDirectoryDefaultPortsAndUnmappedAdapters) {
  // A stand-in /dev: ttyS0 is a terminal that opens, ttyS1 a plain file, ttyUSB0 an adapter
  // nothing maps, ttyUSB1 one that com5 maps.
  fs::create_symlink(ptyName_, dev_ + "/ttyS0");
  std::ofstream(dev_ + "/ttyS1") << "";
  fs::create_symlink(ptyName_, dev_ + "/ttyUSB0");
  std::ofstream(dev_ + "/ttyUSB1") << "";
  // This link is the only thing that sets ttyUSB1 apart as mapped, and so keeps it out of the
  // unmapped list below.
  fs::create_symlink(dev_ + "/ttyUSB1", dir_ + "/com5");

  const kro::DeviceReport report = kro::MakeDeviceReport(dir_, dev_);
  auto defaults = ByName(report.defaults);
  ASSERT_EQ(defaults.count("COM1"), 1u);
  EXPECT_TRUE(defaults["COM1"].usable);
  EXPECT_EQ(defaults["COM1"].pointsTo, dev_ + "/ttyS0 (terminal device)");
  ASSERT_EQ(defaults.count("COM2"), 1u);
  EXPECT_FALSE(defaults["COM2"].usable);
  EXPECT_EQ(defaults["COM2"].verdict, "neither a terminal device nor a socket");
  ASSERT_EQ(report.unmapped.size(), 1u);
  // The adapter is named by its path in the device folder, not by the pty its link leads to.
  EXPECT_EQ(report.unmapped[0].pointsTo, dev_ + "/ttyUSB0 (terminal device)");

  const kro::DeviceReport none = kro::MakeDeviceReport(root_ + "/no-such-dir", dev_);
  EXPECT_FALSE(none.directoryExists);
  EXPECT_TRUE(none.entries.empty());
}

// Run as root the tests cannot be refused a device, so the words are checked on their own.
TEST_F(DeviceReportTest, PermissionDeniedNamesTheGroupAndTheRemedies) {
  const std::string words = kro::OpenFailureWords(EACCES, ptyName_);
  // rfind with position 0 matches only at the start, so this is a prefix test. It stops before the
  // group's name, which depends on the machine.
  EXPECT_EQ(words.rfind("permission denied: " + std::string(ptyName_) + " belongs to group '", 0), 0u) << words;
  EXPECT_NE(words.find("sudo usermod -aG "), std::string::npos) << words;
  EXPECT_NE(words.find("udev rule"), std::string::npos) << words;
  EXPECT_NE(kro::OpenFailureWords(EIO, ptyName_).find("no hardware"), std::string::npos);
  EXPECT_NE(kro::OpenFailureWords(EBUSY, ptyName_).find("in use"), std::string::npos);
}

TEST_F(DeviceReportTest, TheDirectoryInUse) {
  const char* saved = std::getenv("TINTRA_DEVICES");
  // Copied because the pointer from getenv may no longer hold the old value once the variable is
  // changed.
  const std::string keep = saved ? saved : "";
  ::setenv("TINTRA_DEVICES", dir_.c_str(), 1);
  std::string source;
  EXPECT_EQ(kro::DeviceDirectory(&source), dir_);
  EXPECT_EQ(source, "named by TINTRA_DEVICES");
  ::unsetenv("TINTRA_DEVICES");
  ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  // With TINTRA_DEVICES unset, the path is built under XDG_CONFIG_HOME.
  EXPECT_EQ(kro::DeviceDirectory(&source), root_ + "/tintra/devices");
  EXPECT_NE(source.find("per-user default"), std::string::npos);
  ::unsetenv("XDG_CONFIG_HOME");
  // Here saved only tells whether the variable was set at all; the value comes from the copy. If
  // it was not set, it stays unset.
  if (saved) ::setenv("TINTRA_DEVICES", keep.c_str(), 1);
}

}  // namespace
