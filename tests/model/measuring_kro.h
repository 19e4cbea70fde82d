// An instrument object connected to kro-sim and ready to measure: every connected probe an output
// probe whose values can be read, the connect's commands forgotten.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <ocidl.h>

#include "connected_kro.h"
#include "event_sink.h"

class MeasuringKro : public KroTest {
 protected:
  // Probes by the digits of `attached` (all connected and measured), firmware `version`.
  static krosim::Config Probes(const std::string& attached, const std::string& version = "Ver.1.20") {
    krosim::Config config;
    config.probes.clear();
    for (const char digit : attached) config.probes.push_back(krosim::default_probe(digit - '0'));
    config.output_list = attached;
    config.version = version;
    return config;
  }

  void StartMeasuring(krosim::Config config) {
    std::string attached;
    for (const auto& p : config.probes) attached += static_cast<char>('0' + p.number);
    outputs.Reset();
    const LONG port = StartSim(std::move(config));
    ASSERT_EQ(Connect(port, std::u16string(attached.begin(), attached.end())), S_OK);
    ASSERT_EQ(kro->get_OutputProbes(&outputs), S_OK);
    ASSERT_EQ(outputs->AddAll(), S_OK);
    sim->clear_commands();
    (void)test_support::TakeErrorInfo();
  }

  // Switches the display mode (instrument and object) and forgets the command.
  void Mode(LONG mode) {
    ASSERT_EQ(kro->put_DisplayMode(mode), S_OK);
    sim->clear_commands();
  }

  tintra::ComPtr<IProbe> Probe(LONG number) {
    tintra::ComPtr<IProbe> probe;
    EXPECT_EQ(outputs->get_ItemOfNumber(number, &probe), S_OK) << number;
    return probe;
  }

  template <class Value>
  Value Read(LONG number, HRESULT (STDMETHODCALLTYPE IProbe::*getter)(Value*)) {
    Value value{};
    tintra::ComPtr<IProbe> probe = Probe(number);
    if (probe) {
      EXPECT_EQ((probe.Get()->*getter)(&value), S_OK) << number;
    }
    return value;
  }

  // The error information left by a measurement failing with 400/426.
  static void ExpectMeasurementFailed(HRESULT hr) {
    EXPECT_EQ(hr, static_cast<HRESULT>(0x800401AA));
    ExpectReported(400, 426);
  }

  // A report of category 200 with one of the port codes.
  static void ExpectPortReported() {
    const test_support::ErrorSeen seen = test_support::TakeErrorInfo();
    ASSERT_TRUE(seen.present);
    bool matched = false;
    for (LONG code = -215; code <= -201; ++code) {
      matched = matched || seen.description == test_support::Narrow(tintra::ErrorDescription(200, code));
    }
    EXPECT_TRUE(matched) << seen.description;
  }

  // Connects `sink` to the instrument's zero-calibration event; the instrument lets it go when it
  // goes away, before the fixture's sink does.
  void Listen() {
    tintra::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(kro->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    tintra::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IKroEvents, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  }

  tintra::ComPtr<IOutputProbes> outputs;
  Sink sink{S_OK};
};

// Waveform samples m + a·sin(2π·f·n/512), rounded, for all 520 samples the instrument sends.
inline std::vector<int> SineWaveform(double mean, double amplitude, double hz) {
  std::vector<int> samples(520);
  for (std::size_t n = 0; n < samples.size(); ++n) {
    samples[n] = static_cast<int>(std::lround(mean + amplitude * std::sin(2 * M_PI * hz * n / 512.0)));
  }
  return samples;
}
