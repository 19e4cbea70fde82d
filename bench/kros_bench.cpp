// Five instruments, each taking a simulated measuring time T: the collection's two halves
// (SendMsr, then ReceiveMsr) against five Measure calls one after the other. The instruments are
// kro-sim behind unpaced USB sockets, so the time is the measuring time plus the driver's
// exchanges. Both run side by side in every iteration. Counters: each one's elapsed time in units
// of T (aim: the two halves about 1, the sequential round about 5) and the ratio of the two.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kro_sim.h"
#include "model/tintra.h"

namespace {

constexpr LONG kInstruments = 5;

// A device directory and runtime folder of the run's own; instrument n is USB unit n - 1.
class Rig {
 public:
  explicit Rig(int measure_ms) {
    char pattern[] = "/tmp/tintra-kros-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TINTRA_DEVICES", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    CoInitialize(nullptr);
    for (LONG number = 1; number <= kInstruments; ++number) {
      sims_.push_back(std::make_unique<krosim::Simulator>());
      const std::string unit = std::to_string(number - 1);
      const std::string address = sims_.back()->start_usb("unix:" + dir_ + "/usb" + unit + ".sock");
      FILE* entry = std::fopen((dir_ + "/usb" + unit).c_str(), "w");
      std::fputs(address.c_str(), entry);
      std::fclose(entry);
    }
    if (FAILED(tintra::MakeObject(&root_))) throw std::runtime_error("no root");
    BSTR probe = SysAllocString(OLESTR("1"));
    for (LONG number = 1; number <= kInstruments; ++number) {
      if (root_->SetConfiguration(number, probe, number - 1, 38400) != S_OK) throw std::runtime_error("not configured");
    }
    SysFreeString(probe);
    if (root_->get_Kros(&kros_) != S_OK) throw std::runtime_error("no collection");
    for (LONG number = 1; number <= kInstruments; ++number) {
      tintra::ComPtr<IKro> kro;
      if (kros_->get_ItemOfNumber(number, &kro) != S_OK) throw std::runtime_error("no instrument");
      kros.push_back(std::move(kro));
    }
    // The measuring time only now: the connect itself takes none.
    for (auto& sim : sims_) sim->set_measure_ms(measure_ms);
  }
  ~Rig() {
    kros.clear();
    kros_.Reset();
    root_.Reset();
    sims_.clear();
    CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  IKros* collection() { return kros_.Get(); }
  std::vector<tintra::ComPtr<IKro>> kros;

 private:
  std::string dir_;
  std::vector<std::unique_ptr<krosim::Simulator>> sims_;
  tintra::ObjectPtr<tintra::CTintra> root_;
  tintra::ComPtr<IKros> kros_;
};

using Clock = std::chrono::steady_clock;

void BM_TwoHalvesAgainstSequential(benchmark::State& state) {
  const int measure_ms = static_cast<int>(state.range(0));
  Rig rig(measure_ms);
  double together = 0, sequential = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const bool halves = rig.collection()->SendMsr() == S_OK && rig.collection()->ReceiveMsr() == S_OK;
    const auto middle = Clock::now();
    bool each = true;
    for (auto& kro : rig.kros) each = each && kro->Measure(0) == S_OK;
    const auto end = Clock::now();
    if (!halves || !each) {
      state.SkipWithError("a measurement failed");
      return;
    }
    together += std::chrono::duration<double>(middle - start).count();
    sequential += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const double t = measure_ms / 1000.0 * static_cast<double>(state.iterations());
  state.counters["halves_per_T"] = together / t;
  state.counters["sequential_per_T"] = sequential / t;
  state.counters["sequential_over_halves"] = sequential / together;
}

}  // namespace

BENCHMARK(BM_TwoHalvesAgainstSequential)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
