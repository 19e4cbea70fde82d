/*
 * Reports which device names lead somewhere and whether what is behind them can be reached, by
 * actually opening or connecting. MakeDeviceReport goes through the directory, then the default
 * serial ports, then the adapters. DescribeEntry tells links, devices and address files apart and
 * hands the path or address to DescribePath, TryUnixSocket or TryTcp. These fill in the DeviceLine
 * passed to them, where usable stays false unless an attempt succeeds. Failures become words in
 * the verdict, and MakeDeviceReport reads one of those wordings back.
 */
#include "device_report.h"

#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace kro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxEntryBytes = 4096;
// The wait applies to each address of a host, so three silent addresses take about six seconds.
constexpr int kConnectWaitMs = 2000;

std::string Trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  const auto first = text.find_first_not_of(space);
  // Blank text must return here: first would be npos, and substr throws for a start beyond the
  // end.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string ErrorWords(int error) { return std::strerror(error); }

// "com3" -> true for comN with N 1..255, usbN with N 0..4: the names the driver reads.
bool IsDriverName(const std::string& name) {
  const auto number = [&](std::size_t from, int low, int high) {
    const std::string digits = name.substr(from);
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
    // One spelling per number: com07 is refused, while usb0 passes because a lone zero is allowed.
    if (digits.size() > 1 && digits[0] == '0') return false;
    const int value = std::atoi(digits.c_str());
    return value >= low && value <= high;
  };
  if (name.rfind("com", 0) == 0) return number(3, 1, 255);
  if (name.rfind("usb", 0) == 0) return number(3, 0, 4);
  return false;
}

// Opens a terminal device the way the driver does, without becoming its controlling terminal.
void TryTerminal(const std::string& device, DeviceLine& line) {
  // O_NONBLOCK keeps open from waiting for a carrier signal on a serial line. The device is closed
  // again at once and nothing is sent.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    line.verdict = OpenFailureWords(errno, device);
    return;
  }
  ::close(fd);
  line.usable = true;
  line.verdict = "can be opened";
}

void TryUnixSocket(const std::string& path, DeviceLine& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison leaves room for the terminating zero that memcpy copies: where sun_path holds
  // 108 bytes, the longest path is 107 characters.
  if (path.size() >= sizeof address.sun_path) {
    line.verdict = "the socket path is too long";
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    line.verdict = "no socket: " + ErrorWords(errno);
    return;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    line.usable = true;
    line.verdict = "accepts connections";
  } else {
    // A socket file whose server has gone still exists and gives ECONNREFUSED, unlike a missing
    // path, which gives ENOENT.
    line.verdict = errno == ECONNREFUSED ? "nobody serves it (connection refused)"
                   : errno == ENOENT   ? "missing: nothing is there"
                                       : OpenFailureWords(errno, path);
  }
  ::close(fd);
}

void TryTcp(const std::string& host, const std::string& port, DeviceLine& line) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
    line.verdict = std::string("unknown address: ") + gai_strerror(error);
    return;
  }
  line.verdict = "cannot connect";
  // Addresses are tried in order until one accepts; if none does, the verdict tells of the last
  // one that got a socket.
  for (addrinfo* one = found; one != nullptr && !line.usable; one = one->ai_next) {
    const int fd = ::socket(one->ai_family, one->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, one->ai_protocol);
    if (fd < 0) continue;
    int result = ::connect(fd, one->ai_addr, one->ai_addrlen);
    // A non-blocking connect that cannot finish at once returns EINPROGRESS. The socket becomes
    // writable when the attempt ends, and SO_ERROR then holds the outcome, 0 for success. On a
    // timeout error keeps ETIMEDOUT, and copying it to errno lets the verdict below treat
    // immediate and late failures alike.
    if (result != 0 && errno == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      int error = ETIMEDOUT;
      socklen_t size = sizeof error;
      if (::poll(&wait, 1, kConnectWaitMs) == 1) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
      result = error == 0 ? 0 : -1;
      errno = error;
    }
    if (result == 0) {
      line.usable = true;
      line.verdict = "accepts connections";
    } else {
      line.verdict = "cannot connect: " + ErrorWords(errno);
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
}

// A path the entry leads to: what it is, and whether the driver could use it. `shown` is how
// the report names it (a link's target as written).
void DescribePath(const std::string& path, DeviceLine& line, const std::string& shown) {
  struct stat info {};
  // stat follows links, so a link is judged by its target, and a dangling one ends here as
  // missing.
  if (::stat(path.c_str(), &info) != 0) {
    line.pointsTo = shown;
    line.verdict = errno == ENOENT ? "missing: nothing is there" : OpenFailureWords(errno, path);
    return;
  }
  if (S_ISCHR(info.st_mode)) {
    line.pointsTo = shown + " (terminal device)";
    TryTerminal(path, line);
  } else if (S_ISSOCK(info.st_mode)) {
    line.pointsTo = shown + " (socket)";
    TryUnixSocket(path, line);
  } else {
    line.pointsTo = shown;
    line.verdict = "neither a terminal device nor a socket";
  }
}

void DescribePath(const std::string& path, DeviceLine& line) { DescribePath(path, line, path); }

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxEntryBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the zero-filled buffer to the bytes read; an empty file gives an empty text, not nullopt.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

DeviceLine DescribeEntry(const std::string& directory, const std::string& name) {
  DeviceLine line;
  line.name = name;
  const std::string entry = directory + "/" + name;
  struct stat info {};
  // lstat looks at the entry itself; stat would hide that it is a link.
  if (::lstat(entry.c_str(), &info) != 0) {
    line.verdict = "cannot be read: " + ErrorWords(errno);
    return line;
  }
  if (S_ISLNK(info.st_mode)) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry, error);
    // The driver follows the link from the entry itself.
    DescribePath(entry, line, "-> " + (error ? entry : target.string()));
    return line;
  }
  if (!S_ISREG(info.st_mode)) {
    DescribePath(entry, line);
    return line;
  }
  const std::optional<std::string> text = FileText(entry);
  if (!text) {
    line.verdict = OpenFailureWords(errno, entry);
    return line;
  }
  const std::string address = Trimmed(*text);
  // A bare unix: has size 5 and falls through to the message for text that names no device.
  if (address.rfind("unix:", 0) == 0 && address.size() > 5) {
    line.pointsTo = address + " (socket)";
    TryUnixSocket(address.substr(5), line);
  } else if (address.rfind("tcp:", 0) == 0 && address.rfind(':') > 4) {
    // The last colon parts host and port, because a bracketed IPv6 host has colons of its own. In
    // tcp:[HOST]:PORT it is at 10, so the host is the six characters from 4, and the brackets come
    // off below. tcp:HOST has its last colon at 3 and tcp::PORT at 4, so neither gets here.
    const std::size_t colon = address.rfind(':');
    std::string host = address.substr(4, colon - 4);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    line.pointsTo = address;
    TryTcp(host, address.substr(colon + 1), line);
  } else if (address.rfind('/', 0) == 0) {
    DescribePath(address, line);
  } else {
    line.pointsTo = "\"" + address.substr(0, 60) + "\"";
    line.verdict = "names no device: write a device path, unix:PATH or tcp:HOST:PORT";
  }
  return line;
}

}  // namespace

std::string DeviceDirectory(std::string* source) {
  const auto said = [&](const char* words) {
    if (source != nullptr) *source = words;
  };
  // An empty variable counts as unset, here and for the two below.
  if (const char* dir = std::getenv("TINTRA_DEVICES"); dir && *dir) {
    said("named by TINTRA_DEVICES");
    return dir;
  }
  said("the per-user default; TINTRA_DEVICES names another");
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return std::string(config) + "/tintra/devices";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/tintra/devices";
}

std::string OpenFailureWords(int error, const std::string& device) {
  if (error != EACCES && error != EPERM) {
    if (error == EIO || error == ENXIO || error == ENODEV) return "no hardware behind it (" + ErrorWords(error) + ")";
    if (error == EBUSY) return "in use by another program (" + ErrorWords(error) + ")";
    return "cannot be opened: " + ErrorWords(error);
  }
  std::string owner;
  struct stat info {};
  if (::stat(device.c_str(), &info) == 0) {
    if (const struct group* entry = ::getgrgid(info.st_gid); entry != nullptr) owner = entry->gr_name;
  }
  // For a group that is root or has no known name the suggested command says dialout, while the
  // sentence before it still names root or a question mark.
  const std::string which = owner.empty() || owner == "root" ? "dialout" : owner;
  return "permission denied: " + device + " belongs to group '" + (owner.empty() ? "?" : owner) +
         "'. Join it (sudo usermod -aG " + which +
         " $USER, then log in again), or give the device a udev rule that lets you open it "
         "(see \"Mapping devices\" in the README)";
}

DeviceReport MakeDeviceReport(const std::string& directory, const std::string& devRoot) {
  DeviceReport report;
  report.directory = directory;
  std::error_code error;
  report.directoryExists = fs::is_directory(directory, error);
  std::vector<std::string> names;
  if (report.directoryExists) {
    // The error_code form lets a directory that cannot be opened give an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
      names.push_back(entry.path().filename().string());
    }
  }
  // binary_search below needs this order. It is text order, so com10 comes before com2.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (IsDriverName(name)) {
      report.entries.push_back(DescribeEntry(directory, name));
    } else {
      report.ignored.push_back(name);
    }
  }

  // COMn without an entry is the system's n-th serial port.
  for (int n = 1; n <= 255; ++n) {
    const std::string name = "com" + std::to_string(n);
    if (std::binary_search(names.begin(), names.end(), name)) continue;
    // COM numbers start at 1 and ttyS numbers at 0, so com1 falls back to ttyS0.
    const std::string device = devRoot + "/ttyS" + std::to_string(n - 1);
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) continue;
    DeviceLine line;
    line.name = "COM" + std::to_string(n);
    DescribePath(device, line);
    // Matches the opening words OpenFailureWords gives for EIO, ENXIO and ENODEV; a change to that
    // wording would move these ports from the count into the list.
    if (line.verdict.rfind("no hardware", 0) == 0) {
      ++report.silentDefaults;
    } else {
      report.defaults.push_back(line);
    }
  }

  // USB-serial adapters the system has, which no entry maps yet.
  std::vector<fs::path> mapped;
  for (const DeviceLine& line : report.entries) {
    // Resolves links, so com3 linked to /dev/ttyUSB0 is stored as the device path. Adapters are
    // resolved the same way below; otherwise two names of one device would not compare equal.
    const fs::path device = fs::weakly_canonical(fs::path(directory) / line.name, error);
    if (!error) mapped.push_back(device);
  }
  std::vector<std::string> adapters;
  for (const fs::directory_entry& entry : fs::directory_iterator(devRoot, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) adapters.push_back(entry.path().string());
  }
  std::sort(adapters.begin(), adapters.end());
  for (const std::string& adapter : adapters) {
    const fs::path device = fs::weakly_canonical(adapter, error);
    const bool isMapped = std::find(mapped.begin(), mapped.end(), device) != mapped.end();
    if (isMapped) continue;
    DeviceLine line;
    line.name = "(unmapped)";
    DescribePath(adapter, line);
    report.unmapped.push_back(line);
  }
  return report;
}

}  // namespace kro
