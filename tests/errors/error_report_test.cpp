// What a report leaves in the thread's error information, including the source looked up in the
// registry at the moment of the report.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "error_info_seen.h"
#include "error_reporter.h"

namespace {

// Fixed GUIDs of this test only.
const IID kTestIid = {0x5d2b1c0e, 0x4a11, 0x4f7e, {0x9a, 0x61, 0x0c, 0x55, 0x3e, 0x21, 0x7b, 0x01}};
const CLSID kRegisteredClsid = {0x5d2b1c0e, 0x4a11, 0x4f7e, {0x9a, 0x61, 0x0c, 0x55, 0x3e, 0x21, 0x7b, 0x02}};
const CLSID kUnregisteredClsid = {0x5d2b1c0e, 0x4a11, 0x4f7e, {0x9a, 0x61, 0x0c, 0x55, 0x3e, 0x21, 0x7b, 0x03}};

std::basic_string<OLECHAR> ClassKey(REFCLSID clsid) {
  OLECHAR text[40] = {};
  StringFromGUID2(clsid, text, 40);
  return std::basic_string<OLECHAR>(OLESTR("CLSID\\")) + text;
}

// Writes the ProgID as the default value of the class's ProgID subkey. It returns void because the
// ASSERT macros need that; a failed one leaves this helper only, and the calling test goes on.
void RegisterProgId(REFCLSID clsid, const OLECHAR* prog_id) {
  const std::basic_string<OLECHAR> key = ClassKey(clsid) + OLESTR("\\ProgID");
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  const std::basic_string<OLECHAR> data(prog_id);
  // The size is in bytes and counts the terminator: "ErrorsTest.Thing.1" has 18 characters, so
  // with a 2-byte OLECHAR 38 bytes are written.
  ASSERT_EQ(RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(OLECHAR))),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

using test_support::ErrorSeen;
using test_support::TakeErrorInfo;

class ErrorReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // CoInitialize answers S_FALSE when COM is already up on the thread. SUCCEEDED accepts that
    // too, and TearDown pays back the call either way.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Error information belongs to the thread, so anything an earlier test left there would
    // otherwise be fetched here.
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ErrorReport, InstallsDescriptionAndInterface) {
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryServer, 402);
  const ErrorSeen fetched = TakeErrorInfo();
  ASSERT_TRUE(fetched.present);
  EXPECT_TRUE(IsEqualGUID(fetched.guid, kTestIid));
  EXPECT_EQ(fetched.description, "SDK Command Error\n--invalid argument\n--check value");
  EXPECT_EQ(fetched.help_file, "");
  EXPECT_EQ(fetched.help_context, 0u);
}

// The same report is made before and after the registration. Only the second has a source, so the
// lookup may not remember the empty answer of the first.
TEST_F(ErrorReport, SourceIsTheProgIdRegisteredAtReportTime) {
  tintra::ReportError({&kTestIid, &kRegisteredClsid}, tintra::kCategoryPort, -212);
  EXPECT_EQ(TakeErrorInfo().source, "") << "no ProgID registered yet";

  RegisterProgId(kRegisteredClsid, OLESTR("ErrorsTest.Thing.1"));
  tintra::ReportError({&kTestIid, &kRegisteredClsid}, tintra::kCategoryPort, -212);
  const ErrorSeen fetched = TakeErrorInfo();
  EXPECT_EQ(fetched.source, "ErrorsTest.Thing.1");
  EXPECT_EQ(fetched.description, "Communication Port Error\n--RS already closed\n--chek program");
  // The key is non-volatile: left behind, it could give the first report of a later run a source.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(kRegisteredClsid).c_str());
}

TEST_F(ErrorReport, UnreadableInstrumentCodeAndNullPointer) {
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryInstrument, 99);
  EXPECT_EQ(TakeErrorInfo().description, "KRO Command Error\n99");
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryServer, 410);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
}

TEST_F(ErrorReport, LaterReportReplacesEarlierOne) {
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryServer, 401);
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryObject, 602);
  EXPECT_EQ(TakeErrorInfo().description, "COM Error\n--QueryInterface() fai");
  EXPECT_FALSE(TakeErrorInfo().present) << "fetching takes the error information away";
}

// What lets a caller tell whether the failure it passes on was described: reports of its own
// thread count, another thread's do not.
TEST_F(ErrorReport, EachThreadCountsItsOwnReports) {
  const unsigned long before = tintra::ThreadReportCount();
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryServer, 401);
  // No category 123 exists, yet the report counts like any other.
  tintra::ReportError({&kTestIid, &kUnregisteredClsid}, 123, 4);
  EXPECT_EQ(tintra::ThreadReportCount(), before + 2);
  // Both start at 99, so if the thread never wrote them the check below would compare 99 with 100
  // and fail.
  unsigned long other_before = 99, other_after = 99;
  std::thread([&] {
    other_before = tintra::ThreadReportCount();
    tintra::ReportError({&kTestIid, &kUnregisteredClsid}, tintra::kCategoryServer, 402);
    other_after = tintra::ThreadReportCount();
    SetErrorInfo(0, nullptr);
  }).join();
  EXPECT_EQ(other_after, other_before + 1);
  EXPECT_EQ(tintra::ThreadReportCount(), before + 2);
  // The last report of this thread was 123/4, which reads as the general SDK problem. Had the
  // other thread's 402 landed here, the text would be "--invalid argument".
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--SDK has problem\n--Please report to Vantor");

  tintra::ClearThreadErrorInfo();
  EXPECT_FALSE(TakeErrorInfo().present);
}

}  // namespace
