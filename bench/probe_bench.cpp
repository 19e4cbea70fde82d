// A probe's two stores per call, as the measurement cycle makes them: StoreXYZ (every derived
// quantity of one probe, against the reference of its memory-status record and with the server's
// unit flag) and StoreFlickerSamples (one 512-sample JEITA evaluation into the probe's level and
// spectrum). Built into one program with colour_bench.cpp, so that they run beside the colour
// library's functions and the plain arithmetic loops in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "model/instrument_context.h"
#include "model/probe.h"
#include "object/com_object.h"

namespace {

// 64 colours on a grid of chromaticities near the Planckian locus (about 2500 K to 9400 K, a quarter of them on the corrected branch below 2650 K) at
// luminances from 50 to 150: inside the temperature method and above the reference's L* threshold,
// so that every step of the derivation runs.
struct Tristimulus {
  double X, Y, Z;
};

std::array<Tristimulus, 64> StoredColours() {
  std::array<Tristimulus, 64> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const double x = 0.285 + 0.01 * static_cast<double>(i % 16);
    const double y = 0.29 + 0.004 * static_cast<double>(i % 16) + 0.003 * static_cast<double>(i / 16 % 2);
    const double Y = 50 + 100 * static_cast<double>(i) / 63;
    colours[i] = {x / y * Y, Y, (1 - x - y) / y * Y};
  }
  return colours;
}

// A 30 Hz flicker of 8 % on a level of 2000, with a small deterministic disturbance.
std::array<std::int32_t, 512> FlickerWaveform() {
  std::array<std::int32_t, 512> s{};
  std::uint32_t state = 12345;
  for (std::size_t n = 0; n < s.size(); ++n) {
    state = state * 1664525u + 1013904223u;
    const int disturbance = static_cast<int>(state >> 27) - 16;
    s[n] = static_cast<std::int32_t>(std::lround(2000 + 160 * std::sin(2 * std::numbers::pi * 30 * n / 512))) +
           disturbance;
  }
  return s;
}

// One probe as the instrument configures it, with a reference colour in its record.
class ConfiguredProbe {
 public:
  ConfiguredProbe() : context_(std::make_shared<tintra::InstrumentContext>()) {
    if (FAILED(tintra::MakeObject(&probe_, context_))) return;
    *context_->ProbeMemoryStatusRec(1) = {-1, -1, -1, 0.3127f, 0.329f, 100};
    probe_->SetNumber(1);
    probe_->SetReference(tintra::SharedProbeMemoryStatus(context_, 1));
  }
  tintra::CProbe* get() { return probe_.Get(); }

 private:
  std::shared_ptr<tintra::InstrumentContext> context_;
  tintra::ObjectPtr<tintra::CProbe> probe_;
};

void BM_ProbeStoreXYZ(benchmark::State& state) {
  ConfiguredProbe probe;
  if (probe.get() == nullptr) {
    state.SkipWithError("no probe");
    return;
  }
  const std::array<Tristimulus, 64> colours = StoredColours();
  std::size_t i = 0;
  for (auto _ : state) {
    const Tristimulus& c = colours[i++ & 63];
    probe.get()->StoreXYZ(c.X, c.Y, c.Z);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProbeStoreXYZ);

void BM_ProbeStoreFlickerSamples(benchmark::State& state) {
  ConfiguredProbe probe;
  if (probe.get() == nullptr) {
    state.SkipWithError("no probe");
    return;
  }
  const std::array<std::int32_t, 512> samples = FlickerWaveform();
  for (auto _ : state) {
    benchmark::DoNotOptimize(samples);
    const bool stored = probe.get()->StoreFlickerSamples(samples);
    benchmark::DoNotOptimize(stored);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProbeStoreFlickerSamples);

}  // namespace
