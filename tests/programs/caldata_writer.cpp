// Helper process for the calibration data file tests: caldata_writer FILE COUNT DEVICES.
// Serves a simulated instrument of its own (probes 1 and 3, channel 3) on a socket in the
// device folder DEVICES, then saves the calibration data of probe 1 and of probe 3 to FILE in
// turn, COUNT times, starting with probe 1. Prints "ready" once it is about to write, "done" when
// all writes succeeded ("failed N" for a write that did not, with exit code 1). Made to be killed
// at any moment of a write.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kro_sim.h"
#include "model/instrument_context.h"
#include "model/memory.h"
#include "model/probe.h"

namespace {

int WriteInTurn(const std::string& file, long count, const std::string& devices) {
  krosim::Config config;
  config.probes = {krosim::default_probe(1), krosim::default_probe(3)};
  config.output_list = "13";
  config.channel = 3;
  krosim::Simulator sim(config);
  std::ofstream(devices + "/usb1") << sim.start_usb("unix:" + devices + "/sim.sock") << "\n";

  auto context = std::make_shared<tintra::InstrumentContext>();
  if (context->Port().Open(tintra::link::InstrumentParam(tintra::link::LinkKind::Usb, 1, 38400)) != 0) {
    std::puts("failed open");
    return 1;
  }
  tintra::ObjectPtr<tintra::CMemory> memory;
  tintra::ObjectPtr<tintra::CProbe> probes[2];
  if (tintra::MakeObject(&memory, context) != S_OK) return 1;
  const LONG numbers[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    if (tintra::MakeObject(&probes[i], context) != S_OK) return 1;
    probes[i]->SetNumber(numbers[i]);
    memory->SetProbe(numbers[i], probes[i].Get());
  }
  memory->SetChannel(3, "");

  std::basic_string<OLECHAR> wide;
  for (const char c : file) wide += static_cast<OLECHAR>(static_cast<unsigned char>(c));
  BSTR name = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  std::puts("ready");
  std::fflush(stdout);
  int exitCode = 0;
  for (long i = 0; i < count; ++i) {
    if (memory->CopyToFile(numbers[i % 2], name) != S_OK) {
      std::printf("failed %ld\n", i);
      exitCode = 1;
      break;
    }
  }
  SysFreeString(name);
  if (exitCode == 0) std::puts("done");
  std::fflush(stdout);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: caldata_writer FILE COUNT DEVICES\n", stderr);
    return 2;
  }
  ::setenv("TINTRA_DEVICES", argv[3], 1);
  if (FAILED(CoInitialize(nullptr))) return 1;
  const int exitCode = WriteInTurn(argv[1], std::atol(argv[2]), argv[3]);
  CoUninitialize();
  return exitCode;
}
