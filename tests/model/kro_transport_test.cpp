// The connect's choice of transport: USB first on ports 1 to 4 while the port kind is unknown,
// COM otherwise, the baud rate checked only on COM, and one mutex per port number for both.
#include "connected_kro.h"

namespace {

class KroTransport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override {
    for (auto& kro : kros) kro.Reset();
    serialSim.reset();
    usbSim.reset();
    CoUninitialize();
  }

  // One simulator on a serial link at comN, another on a socket at usbN, as asked.
  void MapSerial(const std::string& entry) {
    serialSim = std::make_unique<krosim::Simulator>(TwoProbes());
    serialSim->start_serial(dir.Entry(entry));
  }
  void MapUsb(const std::string& entry) {
    usbSim = std::make_unique<krosim::Simulator>(TwoProbes());
    dir.WriteEntry(entry, usbSim->start_usb("unix:" + dir.Entry(entry + ".sock")));
  }

  HRESULT Connect(std::size_t which, LONG kind, LONG port, LONG baud = 38400) {
    kros[which].Reset();
    EXPECT_EQ(tintra::MakeObject(&kros[which]), S_OK);
    kros[which]->SetPortKind(kind);
    return kros[which]->Connect(static_cast<LONG>(which) + 1, u"1", port, baud);
  }

  std::string PortID(std::size_t which) {
    BSTR id = nullptr;
    EXPECT_EQ(kros[which]->get_PortID(&id), S_OK);
    return TextOfBstr(id);
  }

  RuntimeFolder runtime;
  DeviceDir dir;
  std::unique_ptr<krosim::Simulator> serialSim;
  std::unique_ptr<krosim::Simulator> usbSim;
  std::array<tintra::ObjectPtr<tintra::CKro>, 2> kros;
};

TEST_F(KroTransport, AnUnknownKindTriesUsbFirstThenFallsBackToCom) {
  MapSerial("com3");
  ASSERT_EQ(Connect(0, -1, 3), S_OK);
  EXPECT_EQ(PortID(0), "COM3");
  EXPECT_EQ(kros[0]->GetPortKind(), 0);

  MapUsb("usb3");
  ASSERT_EQ(Connect(0, -1, 3), S_OK);
  EXPECT_EQ(PortID(0), "USB");
  EXPECT_EQ(kros[0]->GetPortKind(), 1);
  // A known kind goes straight to its transport.
  ASSERT_EQ(Connect(0, 0, 3), S_OK);
  EXPECT_EQ(PortID(0), "COM3");
}

TEST_F(KroTransport, TheBaudRateIsCheckedOnlyOnCom) {
  MapSerial("com3");
  EXPECT_EQ(Connect(0, -1, 3, 1000), static_cast<HRESULT>(0x80040199));
  ExpectReported(400, 409);
  EXPECT_TRUE(serialSim->commands().empty());
  EXPECT_EQ(Connect(0, 0, 3, 1000), static_cast<HRESULT>(0x80040199));
  ExpectReported(400, 409);
  ASSERT_EQ(Connect(0, -1, 3, 9600), S_OK);

  MapUsb("usb0");
  ASSERT_EQ(Connect(1, -1, 0, 1000), S_OK);
  EXPECT_EQ(PortID(1), "USB");
  EXPECT_EQ(kros[1]->GetPortKind(), -1);  // port 0 leaves the kind alone
  kros[0].Reset();  // frees port 3
  MapUsb("usb3");
  ASSERT_EQ(Connect(1, -1, 3, 1000), S_OK);  // USB on port 3 ignores the rate too
  EXPECT_EQ(PortID(1), "USB");
}

TEST_F(KroTransport, APortThatCannotBeOpenedIsReportedWithoutItsOwnCode) {
  EXPECT_EQ(Connect(0, -1, 9), static_cast<HRESULT>(0x8004012B));
  ExpectReported(200, -299);
  EXPECT_EQ(Connect(0, -1, 4), static_cast<HRESULT>(0x8004012B));
  ExpectReported(200, -299);
  MapSerial("com3");
  EXPECT_EQ(Connect(0, 1, 3), static_cast<HRESULT>(0x8004012B));  // USB known: no fallback
  ExpectReported(200, -299);
  // The mutex was released: the same port connects now.
  ASSERT_EQ(Connect(0, 0, 3), S_OK);
}

TEST_F(KroTransport, UsbUnitAndComPortOfOneNumberShareTheMutex) {
  MapUsb("usb2");
  MapSerial("com2");
  ASSERT_EQ(Connect(0, 1, 2), S_OK);
  EXPECT_EQ(Connect(1, 0, 2), static_cast<HRESULT>(0x800401AB));
  ExpectReported(400, 427);
  EXPECT_TRUE(serialSim->commands().empty());
  kros[0].Reset();
  ASSERT_EQ(Connect(1, 0, 2), S_OK);
  EXPECT_EQ(PortID(1), "COM2");
}

}  // namespace
