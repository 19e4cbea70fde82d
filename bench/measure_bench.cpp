// One Measure with five probes over an unpaced USB endpoint (a UNIX socket to kro-sim), side by
// side with a bare client sending the same commands on a simulator of its own: time per call,
// exchanges per call and the ratio, in the XYZ colour mode (one exchange) and in the JEITA
// flicker mode of the newer firmware (pre-check, measurement and 13 waveform blocks per probe).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bare_socket_client.h"
#include "kro_sim.h"
#include "model/kro.h"

namespace {

constexpr int kBlock = 8;  // calls of each side in turn

krosim::Config FiveProbes(std::atomic<long>* exchanges) {
  krosim::Config config;
  config.probes.clear();
  for (int number = 1; number <= 5; ++number) config.probes.push_back(krosim::default_probe(number));
  config.output_list = "12345";
  if (exchanges != nullptr) {
    config.on_exchange = [exchanges](const std::string&, const std::string&) { ++*exchanges; };
  }
  return config;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A device directory and runtime folder of the run's own; the driver's simulator as USB unit 1,
// the bare client's simulator beside it.
class Rig {
 public:
  Rig() {
    char pattern[] = "/tmp/tintra-measure-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TINTRA_DEVICES", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    CoInitialize(nullptr);
    driverSim_ = std::make_unique<krosim::Simulator>(FiveProbes(&exchanges));
    std::filesystem::create_symlink(dir_ + "/driver.sock", dir_ + "/usb1");
    driverSim_->start_usb("unix:" + dir_ + "/driver.sock");
    bareSim_ = std::make_unique<krosim::Simulator>(FiveProbes(nullptr));
    bareSim_->start_usb("unix:" + dir_ + "/bare.sock");
  }
  ~Rig() {
    kro.Reset();
    CoUninitialize();
    driverSim_.reset();
    bareSim_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Connects probes 1 to 5 on USB unit 1, all of them output probes, in display mode `mode`.
  bool Connect(LONG mode) {
    if (FAILED(tintra::MakeObject(&kro))) return false;
    kro->SetPortKind(1);
    tintra::ComPtr<IOutputProbes> outputs;
    if (kro->Connect(1, u"12345", 1, 38400) != S_OK || kro->get_OutputProbes(&outputs) != S_OK) return false;
    if (outputs->AddAll() != S_OK || kro->put_DisplayMode(mode) != S_OK) return false;
    // The bare client's instrument measures in the same mode.
    bare = std::make_unique<BareSocketClient>(dir_ + "/bare.sock");
    return bare->ok() && bare->Exchange(mode == 8 ? "MDS,6\r" : "MDS," + std::to_string(mode) + "\r") != 0;
  }

  krosim::Simulator& driverSim() { return *driverSim_; }

  std::atomic<long> exchanges{0};
  tintra::ObjectPtr<tintra::CKro> kro;
  std::unique_ptr<BareSocketClient> bare;

 private:
  std::string dir_;
  std::unique_ptr<krosim::Simulator> driverSim_;
  std::unique_ptr<krosim::Simulator> bareSim_;
};

// state.range(0): the display mode (0 XYZ, 8 JEITA flicker); state.range(1): 1 when the bare
// client also makes the two calls per exchange of the link's design.
void BM_MeasureAgainstBareClient(benchmark::State& state) {
  const bool asDesigned = state.range(1) != 0;
  Rig rig;
  if (!rig.Connect(static_cast<LONG>(state.range(0)))) {
    state.SkipWithError("connect failed");
    return;
  }
  // The commands of one measurement, as the driver sends them.
  rig.driverSim().clear_commands();
  rig.exchanges = 0;
  if (rig.kro->Measure(0) != S_OK) {
    state.SkipWithError("measure failed");
    return;
  }
  const std::vector<std::string> commands = rig.driverSim().commands();
  const long exchangesPerCall = rig.exchanges;

  double driverWall = 0, bareWall = 0, driverCpu = 0, bareCpu = 0;
  long calls = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpu = ThreadCpuSeconds();
    for (int i = 0; i < kBlock; ++i) {
      if (rig.kro->Measure(0) != S_OK) {
        state.SkipWithError("measure failed");
        return;
      }
    }
    driverCpu += ThreadCpuSeconds() - cpu;
    driverWall += Seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    cpu = ThreadCpuSeconds();
    for (int i = 0; i < kBlock; ++i) {
      for (const std::string& command : commands) {
        if (rig.bare->Exchange(command + "\r", asDesigned) == 0) {
          state.SkipWithError("bare exchange failed");
          return;
        }
      }
    }
    bareCpu += ThreadCpuSeconds() - cpu;
    bareWall += Seconds(std::chrono::steady_clock::now() - start);
    calls += kBlock;
  }
  const double n = static_cast<double>(calls);
  state.counters["exchanges"] = static_cast<double>(exchangesPerCall);
  state.counters["driver_us"] = driverWall / n * 1e6;
  state.counters["bare_us"] = bareWall / n * 1e6;
  state.counters["driver/bare"] = driverWall / bareWall;
  state.counters["driver_cpu_us"] = driverCpu / n * 1e6;
  state.counters["bare_cpu_us"] = bareCpu / n * 1e6;
  state.counters["cpu_driver/bare"] = driverCpu / bareCpu;
}

BENCHMARK(BM_MeasureAgainstBareClient)
    ->ArgNames({"mode", "as_designed"})
    ->ArgsProduct({{0, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
