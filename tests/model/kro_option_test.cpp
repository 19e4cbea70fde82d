// The option command and the zero-calibration event of the instrument object, end to end.
#include <ocidl.h>
#include <olectl.h>

#include "connected_kro.h"
#include "event_sink.h"

namespace {

using CommandList = std::vector<std::string>;

// The connected instrument's option interface, with the connect's commands forgotten.
tintra::ComPtr<IKroOption> OptionOf(tintra::ComObject<tintra::CKro>& kro, krosim::Simulator& sim) {
  // EXPECT only records a failed query, since ASSERT cannot be used in a function that returns a
  // value. Callers therefore test the pointer before they use it.
  tintra::ComPtr<IKroOption> option;
  EXPECT_EQ(kro.QueryInterface(IID_IKroOption, reinterpret_cast<void**>(&option)), S_OK);
  sim.clear_commands();
  return option;
}

TEST_P(KroTest, TheOptionCommandPassesTheReplyThroughWhole) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  const tintra::ComPtr<IKroOption> option = OptionOf(*kro.Get(), *sim);
  ASSERT_TRUE(option);
  BSTR reply = nullptr;
  ASSERT_EQ(option->Command(OwnedBstr(u"IDO"), &reply), S_OK);
  EXPECT_EQ(TextOfBstr(reply), "OK00,Kro-B2,Ver.1.20");
  // A refusal is a successful call whose text begins with the error code.
  ASSERT_EQ(option->Command(OwnedBstr(u"NOSUCH,1"), &reply), S_OK);
  EXPECT_EQ(TextOfBstr(reply), "ER10");
  ExpectNothingReported();
  // The object's copy of the settings is not touched.
  ASSERT_EQ(option->Command(OwnedBstr(u"SNF,1"), &reply), S_OK);
  EXPECT_EQ(TextOfBstr(reply), "OK00");
  // SNF,1 went straight to the instrument, so the digits read here must still agree with the
  // object's own settings. The -2 would show a call that succeeds without writing.
  LONG digits = -2;
  ASSERT_EQ(kro->get_DisplayDigits(&digits), S_OK);
  EXPECT_EQ(digits, kro->CurrentStatus().DisplayDigits);
  EXPECT_EQ(Sent(), (CommandList{"IDO", "NOSUCH,1", "SNF,1"}));
  // The longest text that fits.
  const std::u16string longest = u"IDS," + std::u16string(94, u'x');
  // Four characters and 94 more make 98, the longest text accepted; the next test has 99 refused.
  ASSERT_EQ(option->Command(OwnedBstr(longest), &reply), S_OK);
  // The returned string belongs to the caller, and this one is freed without a look at its text.
  SysFreeString(reply);
}

TEST_P(KroTest, TheOptionCommandRefusesWhatWouldDesynchroniseTheLine) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  const tintra::ComPtr<IKroOption> option = OptionOf(*kro.Get(), *sim);
  ASSERT_TRUE(option);
  BSTR reply = nullptr;
  EXPECT_EQ(option->Command(OwnedBstr(u"IDO"), nullptr), E_POINTER);
  ExpectReported(400, 410);
  // A carriage return ends a command, so two commands in one text would draw two replies where one
  // is read, and the next call would get the leftover. A line end at the very end of the text is
  // refused too.
  const std::vector<std::u16string> refused = {u"IDO\rIDO", u"IDO\n", u"STR,0\r", std::u16string(99, u'x')};
  for (const std::u16string& text : refused) {
    EXPECT_EQ(option->Command(OwnedBstr(text), &reply), static_cast<HRESULT>(0x80040192));
    ExpectReported(400, 402);
  }
  // COM treats a null BSTR as an empty string; it is refused like the other bad texts.
  EXPECT_EQ(option->Command(nullptr, &reply), static_cast<HRESULT>(0x80040192));
  ExpectReported(400, 402);
  EXPECT_TRUE(Sent().empty());
  // The link is still in step after the refusals: this command gets its own reply.
  ASSERT_EQ(option->Command(OwnedBstr(u"IDO"), &reply), S_OK);
  EXPECT_EQ(TextOfBstr(reply), "OK00,Kro-B2,Ver.1.20");
}

TEST_P(KroTest, ZeroCalibrationEventsReachEverySinkEvenAfterAFailingOne) {
  const LONG port = StartSim();
  ASSERT_EQ(Connect(port), S_OK);
  tintra::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(kro->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  tintra::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IKroEvents, &point), S_OK);

  kro->FireExeCalZero();  // nobody listening
  // The first sink fails its calls. The third does not accept the events interface, so Advise
  // turns it away and must not keep a reference to it.
  Sink failing(E_FAIL), listening(S_OK), deaf(S_OK, false);
  DWORD failingCookie = 0, listeningCookie = 0, deafCookie = 0;
  ASSERT_EQ(point->Advise(&failing, &failingCookie), S_OK);
  ASSERT_EQ(point->Advise(&listening, &listeningCookie), S_OK);
  EXPECT_EQ(point->Advise(&deaf, &deafCookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(deaf.references, 0u);

  kro->FireExeCalZero();
  kro->FireExeCalZero();
  // Two calls each: the failing sink neither stops the round for the other one nor loses its own
  // place.
  EXPECT_EQ(failing.calls, 2);
  EXPECT_EQ(listening.calls, 2);
  EXPECT_TRUE(failing.wellFormed);
  EXPECT_TRUE(listening.wellFormed);

  ASSERT_EQ(point->Unadvise(failingCookie), S_OK);
  EXPECT_EQ(failing.references, 0u);
  kro->FireExeCalZero();
  EXPECT_EQ(failing.calls, 2);
  EXPECT_EQ(listening.calls, 3);
  EXPECT_NE(point->Unadvise(failingCookie), S_OK);

  // The instrument going away lets every sink go.
  point.Reset();
  container.Reset();
  // Interface pointers keep a COM object alive, so the point and the container are let go before
  // this. The object's end must give back the reference to the sink that is still advised.
  kro.Reset();
  EXPECT_EQ(listening.references, 0u);
}

}  // namespace
