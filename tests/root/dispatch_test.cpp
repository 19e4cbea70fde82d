// The same road late-bound, as a script client takes it: names looked up through IDispatch,
// arguments as VARIANTs, the optional baud rate left out, failures as DISP_E_EXCEPTION.
#include "root_fixture.h"

#include <oleauto.h>

#include "dispatch_call.h"

namespace root_test {
namespace {

class LateBound : public RootLinkTest {
 protected:
  ComPtr<IDispatch> RootDispatch() {
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(root.As(IID_IDispatch, &dispatch), S_OK);
    return dispatch;
  }
};

TEST_P(LateBound, ConfiguresWithTheDefaultBaudRateAndReadsTheCollection) {
  for (LONG number : {1, 2}) StartSim(link(), PortOf(number), InstrumentConfig(number));
  ComPtr<IDispatch> tintra = RootDispatch();

  // Three arguments: the baud rate takes its default, 38400, which COM accepts (0 would not).
  for (LONG number : {1, 2}) {
    DispatchCall call(tintra.Get(), OLESTR("SetConfiguration"), DISPATCH_METHOD,
                      {Variant::Long(number), Variant::Text(OLESTR("1")), Variant::Long(PortOf(number))});
    EXPECT_EQ(call.hr, S_OK) << call.Explain();
  }

  DispatchCall kros(tintra.Get(), OLESTR("Kros"), DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(kros.hr, S_OK) << kros.Explain();
  ASSERT_EQ(kros.result.vt, VT_DISPATCH);
  IDispatch* collection = kros.result.pdispVal;

  DispatchCall count(collection, OLESTR("Count"), DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(count.hr, S_OK) << count.Explain();
  EXPECT_EQ(count.result.vt, VT_I4);
  EXPECT_EQ(count.result.lVal, 2);

  // Item is the default member (DISPID 0); a script's kros(1) and kros("KRO1") arrive like this.
  struct Index {
    Variant index;
    LONG number;
  } const indexes[] = {{Variant::Long(1), 2}, {Variant::Long(2), 1}, {Variant::Text(OLESTR("KRO1")), 1}};
  for (const Index& index : indexes) {
    DispatchCall item(collection, kDefaultMember, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {index.index});
    ASSERT_EQ(item.hr, S_OK) << item.Explain();
    ASSERT_EQ(item.result.vt, VT_DISPATCH);
    DispatchCall number(item.result.pdispVal, OLESTR("Number"), DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(number.hr, S_OK) << number.Explain();
    EXPECT_EQ(number.result.lVal, index.number);
  }

  DispatchCall renamed(collection, OLESTR("SetKroID"), DISPATCH_METHOD, {Variant::Long(2), Variant::Text(OLESTR("LEFT"))});
  EXPECT_EQ(renamed.hr, S_OK) << renamed.Explain();
  DispatchCall by_id(collection, OLESTR("ItemOfNumber"), DISPATCH_PROPERTYGET, {Variant::Long(2)});
  ASSERT_EQ(by_id.hr, S_OK) << by_id.Explain();
  DispatchCall id(by_id.result.pdispVal, OLESTR("ID"), DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(id.hr, S_OK);
  ASSERT_EQ(id.result.vt, VT_BSTR);
  EXPECT_EQ(test_support::Narrow(id.result.bstrVal), "LEFT");
}

TEST_P(LateBound, FailuresArriveAsExceptionsWithTheServersDescription) {
  StartSim(link(), PortOf(1), InstrumentConfig(1));
  ComPtr<IDispatch> tintra = RootDispatch();

  DispatchCall before(tintra.Get(), OLESTR("Kros"), DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(before.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(before.exception.scode, ServerCode(401));

  DispatchCall refused(tintra.Get(), OLESTR("SetConfiguration"), DISPATCH_METHOD,
                       {Variant::Long(6), Variant::Text(OLESTR("1")), Variant::Long(PortOf(1))});
  EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(refused.exception.scode, ServerCode(407));
  EXPECT_EQ(refused.Source(), "TintraSrvr.Tintra.1");
  EXPECT_EQ(refused.Description(), "SDK Command Error\n--invalid KRO number\n--check value");

  // The instrument's own report of a failed connect.
  DispatchCall no_probe_1(tintra.Get(), OLESTR("SetConfiguration"), DISPATCH_METHOD,
                          {Variant::Long(1), Variant::Text(OLESTR("3")), Variant::Long(PortOf(1))});
  EXPECT_EQ(no_probe_1.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(no_probe_1.exception.scode, ServerCode(411));
  EXPECT_EQ(no_probe_1.Description(), "SDK Command Error\n--Probe1 should be connected\n--check argument");

  DispatchCall configured(tintra.Get(), OLESTR("SetConfiguration"), DISPATCH_METHOD,
                          {Variant::Long(1), Variant::Text(OLESTR("1")), Variant::Long(PortOf(1)), Variant::Long(9600)});
  ASSERT_EQ(configured.hr, S_OK) << configured.Explain();
  DispatchCall kros(tintra.Get(), OLESTR("Kros"), DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(kros.hr, S_OK);
  IDispatch* collection = kros.result.pdispVal;

  struct Refusal {
    Variant index;
    int detail;
    const char* description;
  } const refusals[] = {
      {Variant::Long(2), 416, "SDK Command Error\n--invalid index\n--check value"},
      {Variant::Text(OLESTR("kro1")), 417, "SDK Command Error\n--invalid KRO ID\n--check ID"},
      {Variant::Double(1.0), 402, "SDK Command Error\n--invalid argument\n--check value"},
  };
  for (const Refusal& r : refusals) {
    DispatchCall item(collection, kDefaultMember, DISPATCH_PROPERTYGET, {r.index});
    EXPECT_EQ(item.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(item.exception.scode, ServerCode(r.detail));
    EXPECT_EQ(item.Description(), r.description);
  }
  DispatchCall receive(collection, OLESTR("ReceiveMsr"), DISPATCH_METHOD, {});
  EXPECT_EQ(receive.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(receive.exception.scode, ServerCode(401));
  EXPECT_EQ(receive.Description(), "SDK Command Error\n--cannot execute now\n--check context");
}

TEST_P(LateBound, MeasuresThroughTheCollectionAndReportsAnInstrumentsFailure) {
  krosim::Simulator* sims[3] = {};
  for (LONG number : {1, 2}) sims[number] = &StartSim(link(), PortOf(number), InstrumentConfig(number));
  ComPtr<IDispatch> tintra = RootDispatch();
  for (LONG number : {1, 2}) {
    DispatchCall call(tintra.Get(), OLESTR("SetConfiguration"), DISPATCH_METHOD,
                      {Variant::Long(number), Variant::Text(OLESTR("1")), Variant::Long(PortOf(number))});
    ASSERT_EQ(call.hr, S_OK) << call.Explain();
  }
  DispatchCall kros(tintra.Get(), OLESTR("Kros"), DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(kros.hr, S_OK);
  IDispatch* collection = kros.result.pdispVal;

  // Probe 1's Lv of the instrument at `position`, the way a script reads kros(i).Probes(1).Lv.
  auto lv = [&](LONG position) {
    DispatchCall item(collection, kDefaultMember, DISPATCH_PROPERTYGET, {Variant::Long(position)});
    if (item.result.vt != VT_DISPATCH) return -999.0f;
    DispatchCall probes(item.result.pdispVal, OLESTR("Probes"), DISPATCH_PROPERTYGET, {});
    if (probes.result.vt != VT_DISPATCH) return -999.0f;
    DispatchCall probe(probes.result.pdispVal, kDefaultMember, DISPATCH_PROPERTYGET, {Variant::Long(1)});
    if (probe.result.vt != VT_DISPATCH) return -999.0f;
    DispatchCall value(probe.result.pdispVal, OLESTR("Lv"), DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(value.hr, S_OK) << value.Explain();
    EXPECT_EQ(value.result.vt, VT_R4);
    return value.result.fltVal;
  };

  DispatchCall send(collection, OLESTR("SendMsr"), DISPATCH_METHOD, {});
  ASSERT_EQ(send.hr, S_OK) << send.Explain();
  DispatchCall receive(collection, OLESTR("ReceiveMsr"), DISPATCH_METHOD, {});
  ASSERT_EQ(receive.hr, S_OK) << receive.Explain();
  EXPECT_NEAR(lv(1), 200.0, 0.5) << "position 1 is instrument 2";
  EXPECT_NEAR(lv(2), 100.0, 0.5);

  sims[2]->fail_probe(1, "ER22");
  DispatchCall send_again(collection, OLESTR("SendMsr"), DISPATCH_METHOD, {});
  ASSERT_EQ(send_again.hr, S_OK) << send_again.Explain();
  DispatchCall failed(collection, OLESTR("ReceiveMsr"), DISPATCH_METHOD, {});
  EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(failed.exception.scode, static_cast<HRESULT>(0x800401AA));
  EXPECT_EQ(failed.Description(), "SDK Command Error\n--measurement fail\n--check probe/display_setting");
  EXPECT_NEAR(lv(2), 100.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Links, LateBound, ::testing::Values(Link::Serial, Link::Usb), LinkName);

}  // namespace
}  // namespace root_test
