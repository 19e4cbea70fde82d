// The instrument's connect over a kro-sim serial line paced at 38400 baud: its exchanges counted,
// its elapsed time against the wire time of every byte it moves, and side by side with a bare
// client sending the same command list on the same kind of line. Also a memory channel revisited
// through the status cache against one visited for the first time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bare_client.h"
#include "kro_sim.h"
#include "model/kro.h"

namespace {

constexpr int kBaud = 38400;
constexpr double kSecondsPerCharacter = 11.0 / kBaud;

// Bytes that crossed the line, counted by the simulator as it answers.
struct WireCount {
  std::atomic<long> exchanges{0};
  std::atomic<long> commandBytes{0};
  std::atomic<long> replyBytes{0};
  void Reset() {
    exchanges = 0;
    commandBytes = 0;
    replyBytes = 0;
  }
};

krosim::Config PacedConfig(WireCount* count) {
  krosim::Config config;
  config.pace = true;
  config.baud = kBaud;
  config.channel = 5;
  if (count != nullptr) {
    config.on_exchange = [count](const std::string& command, const std::string& reply) {
      ++count->exchanges;
      count->commandBytes += static_cast<long>(command.size()) + 1;  // its carriage return
      count->replyBytes += static_cast<long>(reply.size());
    };
  }
  return config;
}

// A device directory and runtime folder of the run's own, a simulator mapped as COM1.
class Rig {
 public:
  explicit Rig(WireCount& count) {
    char pattern[] = "/tmp/tintra-kro-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TINTRA_DEVICES", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    sim_ = std::make_unique<krosim::Simulator>(PacedConfig(&count));
    sim_->start_serial(dir_ + "/com1");
    CoInitialize(nullptr);
  }
  ~Rig() {
    CoUninitialize();
    sim_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  krosim::Simulator& sim() { return *sim_; }

  // A new instrument object connected on COM1 with probe 1.
  HRESULT Connect(tintra::ObjectPtr<tintra::CKro>& kro) {
    kro.Reset();
    HRESULT hr = tintra::MakeObject(&kro);
    if (FAILED(hr)) return hr;
    kro->SetPortKind(0);
    return kro->Connect(1, u"1", 1, kBaud);
  }

 private:
  std::string dir_;
  std::unique_ptr<krosim::Simulator> sim_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration: one driver connect, then the bare client sending the commands that connect sent
// (the serial presence probes included), one line each, on a simulator of its own with the same
// pacing.
void BM_ConnectPacedSerial(benchmark::State& state) {
  WireCount count;
  Rig rig(count);
  krosim::Simulator bareSim(PacedConfig(nullptr));
  BareClient bare(bareSim);
  if (!bare.ok()) {
    state.SkipWithError("the bare client's pty did not open");
    return;
  }
  double driverSeconds = 0, bareSeconds = 0, wireSeconds = 0, replyWireSeconds = 0;
  long exchanges = 0;
  tintra::ObjectPtr<tintra::CKro> kro;
  for (auto _ : state) {
    kro.Reset();
    count.Reset();
    rig.sim().clear_commands();
    auto start = std::chrono::steady_clock::now();
    if (rig.Connect(kro) != S_OK) {
      state.SkipWithError("connect failed");
      return;
    }
    driverSeconds += Seconds(std::chrono::steady_clock::now() - start);
    exchanges = count.exchanges;
    wireSeconds += static_cast<double>(count.commandBytes + count.replyBytes) * kSecondsPerCharacter;
    replyWireSeconds += static_cast<double>(count.replyBytes) * kSecondsPerCharacter;

    const std::vector<std::string> commands = rig.sim().commands();
    start = std::chrono::steady_clock::now();
    for (const std::string& command : commands) {
      if (bare.Exchange(command + "\r", 1) == 0) {
        state.SkipWithError("bare exchange failed");
        return;
      }
    }
    bareSeconds += Seconds(std::chrono::steady_clock::now() - start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["driver_s"] = driverSeconds / n;
  state.counters["bare_s"] = bareSeconds / n;
  state.counters["wire_s"] = wireSeconds / n;
  state.counters["driver/wire"] = driverSeconds / wireSeconds;
  state.counters["driver/reply_wire"] = driverSeconds / replyWireSeconds;
  state.counters["bare/reply_wire"] = bareSeconds / replyWireSeconds;
  state.counters["driver/bare"] = driverSeconds / bareSeconds;
}

// put_ChannelNO on a channel visited before (one "MCH" exchange from the cache) and on one not
// yet visited (the selection and the status read), alternately, with the exchanges of each.
void BM_ChannelRevisit(benchmark::State& state) {
  WireCount count;
  Rig rig(count);
  tintra::ObjectPtr<tintra::CKro> kro;
  if (rig.Connect(kro) != S_OK) {
    state.SkipWithError("connect failed");
    return;
  }
  tintra::ComPtr<IMemory> memory;
  if (kro->get_Memory(&memory) != S_OK) {
    state.SkipWithError("no memory object");
    return;
  }
  double revisitSeconds = 0, firstSeconds = 0;
  long revisitExchanges = 0, firstExchanges = 0;
  LONG fresh = 10;
  for (auto _ : state) {
    // The current channel 5 is cached since the connect.
    count.Reset();
    auto start = std::chrono::steady_clock::now();
    const HRESULT first = memory->put_ChannelNO(fresh);
    firstSeconds += Seconds(std::chrono::steady_clock::now() - start);
    firstExchanges += count.exchanges;
    count.Reset();
    start = std::chrono::steady_clock::now();
    const HRESULT again = memory->put_ChannelNO(5);
    revisitSeconds += Seconds(std::chrono::steady_clock::now() - start);
    revisitExchanges += count.exchanges;
    if (first != S_OK || again != S_OK) {
      state.SkipWithError("channel selection failed");
      return;
    }
    fresh = fresh == 99 ? 10 : fresh + 1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["revisit_exchanges"] = static_cast<double>(revisitExchanges) / n;
  state.counters["first_visit_exchanges"] = static_cast<double>(firstExchanges) / n;
  state.counters["revisit_ms"] = revisitSeconds / n * 1e3;
  state.counters["first_visit_ms"] = firstSeconds / n * 1e3;
  state.counters["revisit/first"] = revisitSeconds / firstSeconds;
}

BENCHMARK(BM_ConnectPacedSerial)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelRevisit)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
