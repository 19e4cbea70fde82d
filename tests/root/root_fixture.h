// The root as a client reaches it: the module registered in a registry of the program's own,
// Tintra created by its ProgID, instruments played by kro-sim behind real links (a pty mapped as a
// COM port, a UNIX socket mapped as a USB unit) through a device directory of the test's own, and
// a runtime folder of its own so that port mutexes never meet another test's.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TintraSrvr.h"
#include "device_dir.h"
#include "error_info_seen.h"
#include "kro_sim.h"
#include "object/com_ptr.h"
#include "owned_text.h"
#include "runtime_folder.h"
#include "test_text.h"

#ifndef TINTRA_TEST_MODULE
#error "TINTRA_TEST_MODULE must name the module to load"
#endif

namespace root_test {

using tintra::ComPtr;
using Text = std::basic_string<OLECHAR>;

// The code of server detail N (400/N), as the module returns it.
constexpr HRESULT ServerCode(int detail) { return static_cast<HRESULT>(0x80040000u + static_cast<unsigned>(detail)); }

using test_support::Bstr;
using test_support::RuntimeFolder;
using test_support::TakeText;

enum class Link { Serial, Usb };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info) {
  return info.param == Link::Serial ? "Serial" : "Usb";
}

// Instrument n of a test sees a white of Y = 100·n cd/m2, so every value tells whose it is.
inline krosim::Config InstrumentConfig(int n, std::string attached = "1") {
  krosim::Config config;
  config.probes.clear();
  for (char digit : attached) {
    krosim::ProbeSetup probe = krosim::default_probe(digit - '0');
    probe.X = 95.047 * n;
    probe.Y = 100.0 * n;
    probe.Z = 108.883 * n;
    config.probes.push_back(probe);
  }
  return config;
}

class RootTest : public ::testing::Test {
 protected:
  // Each test process registers the module in a registry of its own, so that tests running side
  // by side never write one file.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/tintra-root-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    registry_dir_ = pattern;
    ::setenv("TINTRA_REGISTRY", (registry_dir_ + "/registry").c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    module_ = LoadLibraryW(test_support::Widen(TINTRA_TEST_MODULE).c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << TINTRA_TEST_MODULE;
    auto register_server = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
    ASSERT_NE(register_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(registry_dir_, ignored);
  }

  void SetUp() override { root = CreateRoot(); }
  void TearDown() override {
    root.Reset();
    sims.clear();
  }

  static ComPtr<ITintra> CreateRoot() {
    CLSID clsid = {};
    EXPECT_EQ(CLSIDFromProgID(OLESTR("TintraSrvr.Tintra"), &clsid), S_OK);
    ComPtr<ITintra> created;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITintra, reinterpret_cast<void**>(&created)),
              S_OK);
    return created;
  }

  // Starts a simulator serving `config` and maps it: on a pty as COM `port` (5 to 255 reach COM
  // directly), or on a socket as USB unit `port`. Returns the simulator.
  krosim::Simulator& StartSim(Link link, LONG port, krosim::Config config) {
    sims.push_back(std::make_unique<krosim::Simulator>(std::move(config)));
    krosim::Simulator& sim = *sims.back();
    const std::string n = std::to_string(port);
    if (link == Link::Serial) {
      sim.start_serial(dir.Entry("com" + n));
    } else {
      dir.WriteEntry("usb" + n, sim.start_usb("unix:" + dir.Entry("usb" + n + ".sock")));
    }
    return sim;
  }

  HRESULT Configure(LONG number, const OLECHAR* probes, LONG port, LONG baud = 38400) {
    Bstr text(probes);
    return root->SetConfiguration(number, text, port, baud);
  }

  ComPtr<IKros> Kros() {
    ComPtr<IKros> kros;
    EXPECT_EQ(root->get_Kros(&kros), S_OK);
    return kros;
  }

  // Instrument `number` from the collection.
  ComPtr<IKro> Instrument(LONG number) {
    ComPtr<IKro> kro;
    EXPECT_EQ(Kros()->get_ItemOfNumber(number, &kro), S_OK);
    return kro;
  }
  // A text property of instrument `number` (get_ID, get_PortID); "?" when it cannot be read.
  std::string TextOf(LONG number, HRESULT (STDMETHODCALLTYPE IKro::*get)(BSTR*)) {
    ComPtr<IKro> kro = Instrument(number);
    BSTR text = nullptr;
    if (!kro || (kro.Get()->*get)(&text) != S_OK) return "?";
    return TakeText(text);
  }

  static LONG NumberOf(IKro* kro) {
    LONG number = -1;
    EXPECT_EQ(kro->get_Number(&number), S_OK);
    return number;
  }

  // The server's description of the last failure on this thread ("" when none was left).
  static std::string Description() { return test_support::TakeErrorInfo().description; }

  static HMODULE module_;
  static std::string registry_dir_;
  RuntimeFolder runtime;
  DeviceDir dir;
  std::vector<std::unique_ptr<krosim::Simulator>> sims;
  ComPtr<ITintra> root;
};

inline HMODULE RootTest::module_ = nullptr;
inline std::string RootTest::registry_dir_;

// The same, once for each kind of link.
class RootLinkTest : public RootTest, public ::testing::WithParamInterface<Link> {
 protected:
  Link link() const { return GetParam(); }
  // The port of instrument `i` (1 to 5) on this test's link: COM 10+i, or USB unit i-1.
  LONG PortOf(int i) const { return link() == Link::Serial ? 10 + i : i - 1; }
};

}  // namespace root_test
