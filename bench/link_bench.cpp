// One standard exchange against kro-sim through the real link: unpaced over a socket and over a
// pty (exchanges per second, driver CPU time per exchange, the pty next to a bare client's
// write/poll/read loop on the same line), and paced at 38400 baud against the time its bytes need
// on the wire, next to the bare client for the floor that the simulator and the kernel's pty set.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bare_client.h"
#include "kro_sim.h"
#include "link/comm_port.h"
#include "link/exchange.h"

namespace {

using namespace tintra::link;

struct NoReports final : tintra::ErrorReporter {
  long count = 0;
  void ReportError(LONG, LONG) override { ++count; }
};

// The simulator for a run: `probes` attached probes, all of them output probes.
krosim::Config SimConfig(bool paced, int baud, int probes) {
  krosim::Config config;
  config.pace = paced;
  config.baud = baud;
  config.probes.clear();
  for (int i = 1; i <= probes; ++i) {
    config.probes.push_back(krosim::default_probe(i));
    config.output_list += static_cast<char>('0' + i);
  }
  return config;
}

class Rig {
 public:
  enum class Link { UnixSocket, TcpSocket, Pty };

  explicit Rig(Link link, bool paced = false, int baud = 38400, int probes = 1) {
    char pattern[] = "/tmp/tintra-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TINTRA_DEVICES", dir_.c_str(), 1);
    sim_ = std::make_unique<krosim::Simulator>(SimConfig(paced, baud, probes));
    CommParam p;
    if (link == Link::Pty) {
      sim_->start_serial(dir_ + "/com1");
      p = InstrumentParam(LinkKind::Serial, 1, baud);
    } else {
      const std::string address =
          sim_->start_usb(link == Link::UnixSocket ? "unix:" + dir_ + "/sim.sock" : "tcp:127.0.0.1:0");
      std::ofstream(dir_ + "/usb1") << address << "\n";
      p = InstrumentParam(LinkKind::Usb, 1, baud);
    }
    ok_ = port_.Open(p) == 0;
  }
  ~Rig() {
    port_.Close();
    sim_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  bool ok() const { return ok_; }
  HRESULT Exchange(std::string_view command, Reply& reply, LONG lines = 1) {
    return StandardExchange(port_, reporter_, command, lines, 5, reply).hr;
  }

 private:
  std::string dir_;
  std::unique_ptr<krosim::Simulator> sim_;
  CCommPort port_;
  NoReports reporter_;
  bool ok_ = false;
};

void RunExchanges(benchmark::State& state, Rig::Link link) {
  Rig rig(link);
  if (!rig.ok()) {
    state.SkipWithError("the port did not open");
    return;
  }
  Reply reply;
  for (auto _ : state) {
    if (rig.Exchange("IDO", reply) != S_OK) {
      state.SkipWithError("exchange failed");
      return;
    }
    benchmark::DoNotOptimize(reply.Field(1));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ExchangeUnixSocket(benchmark::State& state) { RunExchanges(state, Rig::Link::UnixSocket); }
void BM_ExchangeTcpSocket(benchmark::State& state) { RunExchanges(state, Rig::Link::TcpSocket); }
void BM_ExchangePty(benchmark::State& state) { RunExchanges(state, Rig::Link::Pty); }

// Paced serial line: each exchange against the wire time of its bytes (11 bits a character:
// start, 7 data, parity, 2 stop). The simulator hands over each reply character once its last bit
// would be through, so the reply alone takes at least its wire time. The pty carries the command
// unpaced, so the ratio is given both against all bytes and against the reply, the direction the
// simulator paces. Arguments: baud rate, probes (reply lines; 1 runs "IDO", more run "MES" with
// one line per probe).
std::string PacedCommand(int probes) { return probes == 1 ? "IDO" : "MES"; }

void ReportWireRatios(benchmark::State& state, int baud, std::size_t commandBytes, std::size_t replyBytes,
                      double elapsed) {
  const double perCharacter = 11.0 / baud;
  const double iterations = static_cast<double>(state.iterations());
  const double wireAll = (static_cast<double>(replyBytes) + iterations * static_cast<double>(commandBytes)) * perCharacter;
  const double wireReply = static_cast<double>(replyBytes) * perCharacter;
  state.counters["reply_bytes"] = static_cast<double>(replyBytes) / iterations;
  state.counters["elapsed_ms"] = elapsed / iterations * 1e3;
  state.counters["wire_ms"] = wireAll / iterations * 1e3;
  state.counters["elapsed/wire"] = elapsed / wireAll;
  state.counters["elapsed/reply_wire"] = elapsed / wireReply;
}

void BM_ExchangePacedSerial(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int probes = static_cast<int>(state.range(1));
  Rig rig(Rig::Link::Pty, true, baud, probes);
  if (!rig.ok()) {
    state.SkipWithError("the port did not open");
    return;
  }
  Reply reply;
  const std::string command = PacedCommand(probes);
  std::size_t replyBytes = 0;
  double elapsed = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (rig.Exchange(command, reply, probes) != S_OK) {
      state.SkipWithError("exchange failed");
      return;
    }
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The reply's length: its last field's end and the carriage return.
    const LONG last = reply.FieldCount() - 1;
    replyBytes += static_cast<std::size_t>(reply.FieldOffset(last)) + reply.Field(last).size() + 1;
  }
  ReportWireRatios(state, baud, command.size() + 1, replyBytes, elapsed);
}

// The unpaced pty exchange of BM_ExchangePty from the bare client: the floor of the driver's CPU.
void BM_BareClientPty(benchmark::State& state) {
  krosim::Simulator sim(SimConfig(false, 38400, 1));
  BareClient client(sim);
  if (!client.ok()) {
    state.SkipWithError("the pty did not open");
    return;
  }
  const std::string command = "IDO\r";
  for (auto _ : state) {
    if (client.Exchange(command, 1) == 0) {
      state.SkipWithError("exchange failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The driver's and the bare client's CPU per exchange side by side: each iteration runs a block
// of exchanges of each, in turn first, on two simulators of the same kind, and charges each the
// CPU time of this thread while its block ran (a block amortises the reading of the clock, itself
// a system call). Whatever the machine's load does to one, it does to the other within
// microseconds, so the ratio holds where two separate benchmarks scatter. as_designed:1 gives the
// bare client the two calls the design asks for (the stale-input read and the drain), so that
// what remains of the ratio is the driver's own.
void BM_PtyDriverAgainstBareClient(benchmark::State& state) {
  constexpr int kBlock = 16;
  const bool asDesigned = state.range(0) != 0;
  Rig rig(Rig::Link::Pty);
  krosim::Simulator bareSim(SimConfig(false, 38400, 1));
  BareClient client(bareSim);
  if (!rig.ok() || !client.ok()) {
    state.SkipWithError("the pty did not open");
    return;
  }
  Reply reply;
  const std::string command = "IDO\r";
  std::int64_t driverNs = 0;
  std::int64_t bareNs = 0;
  bool driverFirst = false;
  for (auto _ : state) {
    driverFirst = !driverFirst;
    for (int turn = 0; turn < 2; ++turn) {
      const bool driver = (turn == 0) == driverFirst;
      bool ok = true;
      const std::int64_t start = ThreadCpuNs();
      for (int i = 0; i < kBlock && ok; ++i) {
        ok = driver ? rig.Exchange("IDO", reply) == S_OK : client.Exchange(command, 1, asDesigned) != 0;
      }
      (driver ? driverNs : bareNs) += ThreadCpuNs() - start;
      if (!ok) {
        state.SkipWithError("exchange failed");
        return;
      }
    }
  }
  const double exchanges = static_cast<double>(state.iterations()) * kBlock;
  state.counters["driver_cpu_us"] = static_cast<double>(driverNs) / exchanges / 1e3;
  state.counters["bare_cpu_us"] = static_cast<double>(bareNs) / exchanges / 1e3;
  state.counters["cpu_ratio"] = static_cast<double>(driverNs) / static_cast<double>(bareNs);
}

// The same paced exchange from the bare client. What it measures above the wire time is the
// simulator's and the kernel's part; the driver's own share is the difference to
// BM_ExchangePacedSerial.
void BM_BareClientPacedSerial(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int probes = static_cast<int>(state.range(1));
  krosim::Simulator sim(SimConfig(true, baud, probes));
  BareClient client(sim);
  if (!client.ok()) {
    state.SkipWithError("the pty did not open");
    return;
  }
  const std::string command = PacedCommand(probes) + "\r";
  std::size_t replyBytes = 0;
  double elapsed = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const std::size_t bytes = client.Exchange(command, probes);
    if (bytes == 0) {
      state.SkipWithError("exchange failed");
      return;
    }
    replyBytes += bytes;
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ReportWireRatios(state, baud, command.size(), replyBytes, elapsed);
}

BENCHMARK(BM_ExchangeUnixSocket)->UseRealTime();
BENCHMARK(BM_ExchangeTcpSocket)->UseRealTime();
BENCHMARK(BM_ExchangePty)->UseRealTime();
BENCHMARK(BM_BareClientPty)->UseRealTime();
BENCHMARK(BM_PtyDriverAgainstBareClient)->ArgName("as_designed")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ExchangePacedSerial)
    ->Args({38400, 1})
    ->Args({38400, 5})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareClientPacedSerial)
    ->Args({38400, 1})
    ->Args({38400, 5})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
