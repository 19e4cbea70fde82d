// The serving side of the simulator: one background thread polls the pty, the listening
// sockets and the connected USB clients, and a wake-up eventfd for stop and new endpoints.
// Commands go through `respond` under the state lock; the thread waits only in ppoll, whose
// time-out carries the paced line's next character time to the nanosecond.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "endpoints.h"
#include "framing.h"
#include "kro_sim.h"
#include "pacing.h"

namespace krosim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxUsbClients = 8;
constexpr std::size_t kReadChunk = 4096;
// Unanswered input kept per link; beyond this it waits in the kernel until the replies before
// it have gone out (the host is not reading them).
constexpr std::size_t kMaxPendingInput = 16384;

struct Connection {
  bool serial = false;
  int fd = -1;
  std::string in;
  bool discarding = false;    // serial: inside an overlong line
  std::size_t skip = 0;       // usb: bytes of an oversized transfer still to drop
  std::string out;            // bytes still to write
  Clock::time_point not_before{};  // the instrument is measuring until then; the reply starts then
  bool rate_known = false;    // the pacing rate of the reply in `out` has been chosen
  int rate = 0;               // its rate in bit/s; 0: unpaced
  std::size_t paced = 0;      // bytes of the reply written so far
  bool blocked = false;       // the last write was short: wait for POLLOUT, not for the clock
  bool closed = false;
};

}  // namespace

struct Simulator::Impl {
  Config config;

  mutable std::mutex mutex;           // guards everything below up to `io`
  mutable std::condition_variable recorded;
  InstrumentState state;
  std::vector<Fault> faults;
  std::deque<std::string> log;
  bool pace = false;
  int baud = 0;                       // 0: the rate the host set on the line
  std::string serial_path;            // what serial_path() reports
  std::vector<Listener> new_listeners;
  bool new_pty = false;
  Pty pending_pty;
  std::optional<std::string> link_path;
  std::vector<EndpointLock> link_locks;  // the link paths this simulator serves
  bool stopping = false;

  // Owned by the serving thread once started.
  std::thread thread;
  int wake = -1;
  Pty pty;
  std::vector<Listener> listeners;
  std::vector<Connection> clients;    // USB clients
  Connection serial_conn;

  explicit Impl(Config c) : config(std::move(c)), state(make_state(config)) {
    pace = config.pace;
    baud = config.baud > 0 ? config.baud : 0;
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) throw std::runtime_error("eventfd failed");
  }

  void notify() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
  }

  void ensure_thread() {
    if (!thread.joinable()) thread = std::thread([this] { run(); });
  }

  // Runs one command through the instrument and queues its answer on `c`.
  void execute(Connection& c, const Extracted& e) {
    Action action;
    const bool is_command = e.kind == Extracted::Kind::Command;
    const std::string command = is_command ? e.text : std::string();
    if (is_command) {
      std::lock_guard lock(mutex);
      action = respond(state, faults, command);
    } else {
      action.bytes = "ER10\r";  // a command too long for the instrument's buffer
    }
    // A hang-up is complete (and a serial link path leads to the new line) before the command
    // shows as recorded; a reply is written only after it.
    if (action.disconnect) drop(c);
    if (is_command) {
      std::lock_guard lock(mutex);
      log.push_back(command);
      while (log.size() > config.max_recorded) log.pop_front();
      recorded.notify_all();
    }
    if (config.on_exchange) config.on_exchange(command, action.bytes);
    if (action.disconnect || action.bytes.empty()) return;
    c.out = c.serial ? action.bytes : usb_transfers(action.bytes);
    c.not_before = Clock::now() + std::chrono::milliseconds(action.busy_ms);
    c.rate_known = false;
    c.rate = 0;
    c.paced = 0;
    c.blocked = false;
  }

  void drop(Connection& c) {
    if (c.serial) {
      // Hang up: the client's open slave sees the line go, and a fresh pty takes its place.
      std::string old_path = pty.slave_path;
      close_pty(pty);
      c = Connection{};
      try {
        pty = open_pty();
        c.serial = true;
        c.fd = pty.master;
        std::lock_guard lock(mutex);
        if (link_path) {
          make_link(*link_path, pty.slave_path);
        } else {
          serial_path = pty.slave_path;
        }
      } catch (const std::exception&) {
        c.closed = true;
      }
      return;
    }
    ::close(c.fd);
    c.fd = -1;
    c.closed = true;
  }

  // Carries out buffered commands until one has a reply to send or none is left.
  void process_input(Connection& c) {
    while (!c.closed && c.out.empty()) {
      Extracted e = c.serial ? take_serial_command(c.in, c.discarding)
                             : take_usb_command(c.in, c.skip);
      if (e.kind == Extracted::Kind::None) return;
      execute(c, e);
    }
  }

  // Answers every complete command buffered on `c`, one after the other as the instrument
  // does: a command is carried out once the reply before it has gone out. Stops when a reply
  // waits on the clock (measuring, pacing) or on the peer (POLLOUT), and returns when the clock
  // is due; input that arrives meanwhile stays buffered, so commands sent together are all
  // answered without waiting for more bytes.
  std::optional<Clock::time_point> serve(Connection& c) {
    while (true) {
      process_input(c);
      if (c.closed || c.out.empty()) return std::nullopt;
      const auto due = write_to(c);
      if (c.closed || !c.out.empty()) return due;
    }
  }

  void read_from(Connection& c) {
    if (c.in.size() >= kMaxPendingInput) return;
    char buf[kReadChunk];
    const ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      if (!c.serial) drop(c);  // USB client went away
    }
  }

  // Writes what is due; returns the time of the next byte when output waits on the clock.
  // Paced output follows the wire's schedule counted from the start of the reply, so a late
  // wake-up sends the characters that fell due meanwhile and the reply still ends on time.
  std::optional<Clock::time_point> write_to(Connection& c) {
    if (c.out.empty()) return std::nullopt;
    const auto now = Clock::now();
    if (now < c.not_before) return c.not_before;
    if (!c.rate_known) {
      c.rate = c.serial ? pacing_rate() : 0;  // one rate for the whole reply
      c.rate_known = true;
    }
    std::size_t allowed = c.out.size();
    if (c.rate > 0) {
      const std::size_t due = characters_sent(now - c.not_before, c.rate);
      allowed = due > c.paced ? std::min(due - c.paced, c.out.size()) : 0;
    }
    c.blocked = false;
    if (allowed > 0) {
      // MSG_NOSIGNAL: a USB client that left must not kill the process with SIGPIPE.
      const ssize_t n = c.serial ? ::write(c.fd, c.out.data(), allowed)
                                 : ::send(c.fd, c.out.data(), allowed, MSG_NOSIGNAL);
      if (n > 0) {
        c.out.erase(0, static_cast<std::size_t>(n));
        c.paced += static_cast<std::size_t>(n);
        c.blocked = static_cast<std::size_t>(n) < allowed;
      } else if (n < 0 && errno == EAGAIN) {
        c.blocked = true;
      } else if (n < 0 && errno != EINTR) {
        if (c.serial) {
          c.out.clear();
        } else {
          drop(c);
        }
        return std::nullopt;
      }
    }
    if (c.out.empty() || c.rate == 0 || c.blocked) return std::nullopt;  // done, or POLLOUT
    return c.not_before + std::chrono::duration_cast<Clock::duration>(
                              time_for_characters(c.paced + 1, c.rate));
  }

  // The pacing rate of a serial reply: the fixed rate, the host's line rate, or 0 (unpaced).
  int pacing_rate() {
    {
      std::lock_guard lock(mutex);
      if (!pace) return 0;
      if (baud > 0) return baud;
    }
    return line_rate();
  }

  // The speed the host gave the line with tcsetattr; 9600 when it is not a plain rate.
  int line_rate() const {
    termios t{};
    if (pty.slave < 0 || tcgetattr(pty.slave, &t) != 0) return 9600;
    switch (cfgetospeed(&t)) {
      case B300: return 300;
      case B600: return 600;
      case B1200: return 1200;
      case B2400: return 2400;
      case B4800: return 4800;
      case B9600: return 9600;
      case B19200: return 19200;
      case B38400: return 38400;
      case B57600: return 57600;
      case B115200: return 115200;
      default: return 9600;
    }
  }

  bool take_new_endpoints() {
    std::lock_guard lock(mutex);
    for (Listener& l : new_listeners) listeners.push_back(l);
    new_listeners.clear();
    if (new_pty) {
      if (pty.master >= 0) close_pty(pty);
      pty = pending_pty;
      pending_pty = Pty{};
      new_pty = false;
      serial_conn = Connection{};
      serial_conn.serial = true;
      serial_conn.fd = pty.master;
    }
    return stopping;
  }

  void accept_clients(Listener& l) {
    while (true) {
      const int fd = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      if (clients.size() >= kMaxUsbClients) {
        ::close(fd);
        continue;
      }
      // Replies are small and the host waits for each one: send at once.
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly on UNIX sockets
      Connection c;
      c.fd = fd;
      clients.push_back(std::move(c));
    }
  }

  void run() {
    // The default timer slack (50 us) would make every paced character late by up to that.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (true) {
      if (take_new_endpoints()) break;
      std::vector<pollfd> fds;
      std::optional<Clock::time_point> next_due;
      auto consider = [&](Connection& c) {
        const auto due = serve(c);
        if (due && (!next_due || *due < *next_due)) next_due = due;
      };
      if (serial_conn.fd >= 0) consider(serial_conn);
      for (Connection& c : clients) consider(c);
      std::erase_if(clients, [](const Connection& c) { return c.closed; });

      fds.push_back({wake, POLLIN, 0});
      auto events_for = [&](const Connection& c) {
        short ev = 0;
        if (c.in.size() < kMaxPendingInput) ev |= POLLIN;
        // Paced output waits on the clock, except when the line would not take what was due.
        const bool paced = c.rate_known && c.rate > 0 && !c.blocked;
        if (!c.out.empty() && Clock::now() >= c.not_before && !paced) ev |= POLLOUT;
        return ev;
      };
      const std::size_t serial_at = fds.size();
      if (serial_conn.fd >= 0) fds.push_back({serial_conn.fd, events_for(serial_conn), 0});
      const std::size_t listeners_at = fds.size();
      for (const Listener& l : listeners) fds.push_back({l.fd, POLLIN, 0});
      const std::size_t clients_at = fds.size();
      for (const Connection& c : clients) fds.push_back({c.fd, events_for(c), 0});

      // The wait ends at the next due time itself (no rounding to milliseconds), or never when
      // nothing waits on the clock: the wake-up eventfd brings stop requests and new endpoints.
      timespec timeout{};
      const timespec* wait_for = nullptr;
      if (next_due) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*next_due - Clock::now());
        if (left.count() > 0) {
          timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
          timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
        }
        wait_for = &timeout;
      }
      const int ready = ::ppoll(fds.data(), fds.size(), wait_for, nullptr);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;

      if (fds[0].revents & POLLIN) {
        uint64_t v = 0;
        [[maybe_unused]] ssize_t n = ::read(wake, &v, sizeof v);
      }
      if (serial_conn.fd >= 0 && serial_at < listeners_at && fds[serial_at].fd == serial_conn.fd) {
        const short re = fds[serial_at].revents;
        if (re & POLLIN) {
          read_from(serial_conn);
        } else if (re & (POLLHUP | POLLERR)) {
          drop(serial_conn);  // the pty broke; poll would report it forever
        }
      }
      for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (fds[listeners_at + i].revents & POLLIN) accept_clients(listeners[i]);
      }
      for (std::size_t i = 0; clients_at + i < fds.size() && i < clients.size(); ++i) {
        const short re = fds[clients_at + i].revents;
        if (re & POLLIN) {
          read_from(clients[i]);
        } else if (re & (POLLHUP | POLLERR | POLLNVAL)) {
          drop(clients[i]);  // gone; nobody reads what it still has pending
        }
      }
      std::erase_if(clients, [](const Connection& c) { return c.closed; });
    }
    for (Connection& c : clients) {
      if (c.fd >= 0) ::close(c.fd);
    }
    clients.clear();
  }

  void shutdown() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    notify();
    if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex);
    for (Listener& l : listeners) close_listener(l);
    for (Listener& l : new_listeners) close_listener(l);
    listeners.clear();
    new_listeners.clear();
    if (link_path) remove_link(*link_path, pty.slave_path);
    for (EndpointLock& l : link_locks) unlock_endpoint(l);
    link_locks.clear();
    close_pty(pty);
    close_pty(pending_pty);
    serial_conn = Connection{};
  }
};

ProbeSetup default_probe(int number) {
  ProbeSetup p;
  p.number = number;
  p.serial = "2000000" + std::to_string(number % 10);
  // A near-D65 white at about 100 cd/m2, a little different on each head.
  const double k = 1.0 + 0.01 * (number - 1);
  p.X = 95.05 * k;
  p.Y = 100.0 * k;
  p.Z = 108.9 * k * (1.0 - 0.005 * (number - 1));
  p.R = 100.0 + number - 1;
  p.G = 100.0;
  p.B = 100.0 - (number - 1);
  p.fma = 5.0 + number - 1;
  return p;
}

InstrumentState make_state(const Config& config) {
  InstrumentState s;
  s.model = config.model;
  s.version = config.version;
  s.display_mode = config.display_mode >= 0 && config.display_mode <= 7 ? config.display_mode : 0;
  s.channel = config.channel >= 0 && config.channel < kChannelCount ? config.channel : 0;
  s.brightness_unit = config.brightness_unit == 0 ? 0 : 1;
  s.ext_sync_present = config.ext_sync_present;
  s.measure_ms = config.measure_ms > 0 ? config.measure_ms : 0;
  for (std::size_t c = 0; c < config.channel_ids.size() && c < kChannelCount; ++c) {
    s.channels[c].id = config.channel_ids[c].substr(0, 10);
  }
  for (const ProbeSetup& setup : config.probes) {
    if (setup.number < 1 || setup.number > kProbeCount) {
      throw std::invalid_argument("probe number " + std::to_string(setup.number) +
                                  " is outside 1..5");
    }
    ProbeState& p = s.probes[setup.number - 1];
    p.attached = true;
    p.serial = setup.serial.empty() ? default_probe(setup.number).serial : setup.serial;
    p.type = setup.type;
    p.X = setup.X;
    p.Y = setup.Y;
    p.Z = setup.Z;
    p.R = setup.R;
    p.G = setup.G;
    p.B = setup.B;
    p.fma = setup.fma;
    p.needs_zero_cal = setup.needs_zero_cal;
    p.waveform = setup.waveform.empty() ? make_waveform(2000.0, setup.fma, setup.flicker_hz)
                                        : setup.waveform;
  }
  const std::string attached = attached_digits(s);
  if (attached.empty()) throw std::invalid_argument("at least one probe must be attached");
  s.display_probe = attached[0] - '0';
  s.output_list.clear();
  const std::string& wanted = config.output_list.empty() ? attached.substr(0, 1) : config.output_list;
  for (char c = '1'; c <= '5'; ++c) {
    if (wanted.find(c) != std::string::npos) {
      if (attached.find(c) == std::string::npos) {
        throw std::invalid_argument(std::string("output probe ") + c + " is not attached");
      }
      s.output_list += c;
    }
  }
  init_derived_state(s);
  return s;
}

Simulator::Simulator(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Simulator::~Simulator() {
  stop();
  if (impl_->wake >= 0) ::close(impl_->wake);
}

std::string Simulator::start_serial(const std::optional<std::string>& link_path) {
  if (link_path && link_path->empty()) throw std::runtime_error("the link path is empty");
  EndpointLock claim;
  if (link_path) claim = lock_endpoint(*link_path);  // before anything at the path is touched
  Pty p;
  std::string result;
  try {
    p = open_pty();
    result = p.slave_path;
    if (link_path) {
      make_link(*link_path, p.slave_path);
      result = *link_path;
    }
  } catch (...) {
    close_pty(p);
    unlock_endpoint(claim);
    throw;
  }
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) {
      if (link_path) remove_link(*link_path, p.slave_path);
      close_pty(p);
      unlock_endpoint(claim);
      throw std::runtime_error("simulator stopped");
    }
    if (claim.fd >= 0) impl_->link_locks.push_back(claim);
    if (impl_->new_pty) close_pty(impl_->pending_pty);
    impl_->pending_pty = p;
    impl_->new_pty = true;
    impl_->link_path = link_path;
    impl_->serial_path = result;
  }
  impl_->ensure_thread();
  impl_->notify();
  return result;
}

std::string Simulator::start_usb(const std::string& address) {
  Listener l = listen_usb(address);
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) {
      close_listener(l);
      throw std::runtime_error("simulator stopped");
    }
    impl_->new_listeners.push_back(l);
  }
  impl_->ensure_thread();
  impl_->notify();
  return l.address;
}

std::string Simulator::serial_path() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->serial_path;
}

void Simulator::stop() {
  if (!impl_) return;
  bool already = false;
  {
    std::lock_guard lock(impl_->mutex);
    already = impl_->stopping && !impl_->thread.joinable();
  }
  if (!already) impl_->shutdown();
}

std::vector<std::string> Simulator::commands() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->log.begin(), impl_->log.end()};
}

void Simulator::clear_commands() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

bool Simulator::wait_for_commands(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->recorded.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

void Simulator::inject(Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.push_back(std::move(fault));
}

void Simulator::fail_next(const std::string& command, const std::string& reply_code, int times) {
  Fault f;
  f.kind = Fault::Kind::Code;
  f.command = command;
  f.code = reply_code;
  f.times = times;
  inject(f);
}

void Simulator::fail_probe(int probe, const std::string& reply_code, int times) {
  if (probe < 1 || probe > kProbeCount) throw std::invalid_argument("probe number outside 1..5");
  std::lock_guard lock(impl_->mutex);
  ProbeState& p = impl_->state.probes[probe - 1];
  p.forced_code = reply_code;
  p.forced_count = times;
}

void Simulator::silence_next(const std::string& command, int times) {
  Fault f;
  f.kind = Fault::Kind::Silence;
  f.command = command;
  f.times = times;
  inject(f);
}

void Simulator::garbage_next(const std::string& command, const std::string& bytes) {
  Fault f;
  f.kind = Fault::Kind::Garbage;
  f.command = command;
  f.bytes = bytes;
  inject(f);
}

void Simulator::overlong_next(const std::string& command, std::size_t length) {
  Fault f;
  f.kind = Fault::Kind::Overlong;
  f.command = command;
  f.length = length;
  inject(f);
}

void Simulator::disconnect_next(const std::string& command) {
  Fault f;
  f.kind = Fault::Kind::Disconnect;
  f.command = command;
  inject(f);
}

void Simulator::clear_faults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
  for (ProbeState& p : impl_->state.probes) {
    p.forced_code.clear();
    p.forced_count = 0;
  }
}

void Simulator::set_pacing(bool pace, int baud) {
  std::lock_guard lock(impl_->mutex);
  impl_->pace = pace;
  impl_->baud = baud > 0 ? baud : 0;
}

void Simulator::set_measure_ms(int ms) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.measure_ms = ms > 0 ? ms : 0;
}

InstrumentState Simulator::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

void Simulator::modify(const std::function<void(InstrumentState&)>& change) {
  std::lock_guard lock(impl_->mutex);
  change(impl_->state);
}

void Simulator::set_probe_xyz(int probe, double X, double Y, double Z) {
  if (probe < 1 || probe > kProbeCount) throw std::invalid_argument("probe number outside 1..5");
  std::lock_guard lock(impl_->mutex);
  ProbeState& p = impl_->state.probes[probe - 1];
  p.X = X;
  p.Y = Y;
  p.Z = Z;
}

}  // namespace krosim
