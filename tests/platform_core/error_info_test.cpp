#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <thread>

#include "test_text.h"

namespace {

// {28F515B9-5CFC-42B6-B990-C04F28B20CF1}
const GUID kSomeInterface = {0x28F515B9, 0x5CFC, 0x42B6, {0xB9, 0x90, 0xC0, 0x4F, 0x28, 0xB2, 0x0C, 0xF1}};

IErrorInfo *MakeError(const OLECHAR *description) {
  ICreateErrorInfo *create = nullptr;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description));
  IErrorInfo *info = nullptr;
  EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)), S_OK);
  create->Release();
  return info;
}

WideText DescriptionOf(IErrorInfo *info) {
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  WideText result = TextOf(text);
  SysFreeString(text);
  return result;
}

class ErrorInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorInfo(0, nullptr); }
  void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorInfoTest, FieldsReadBackAsCopies) {
  ICreateErrorInfo *create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->SetGUID(kSomeInterface), S_OK);
  EXPECT_EQ(create->SetSource(const_cast<LPOLESTR>(OLESTR("TintraSrvr.Tintra.1"))), S_OK);
  EXPECT_EQ(create->SetDescription(const_cast<LPOLESTR>(OLESTR("SDK Command Error\n--invalid argument"))), S_OK);
  EXPECT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(OLESTR("help.chm"))), S_OK);
  EXPECT_EQ(create->SetHelpContext(42), S_OK);

  IErrorInfo *info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)), S_OK);
  GUID guid = GUID_NULL;
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, kSomeInterface));
  struct Field {
    HRESULT (STDMETHODCALLTYPE IErrorInfo::*get)(BSTR *);
    WideText expected;
  };
  const Field fields[] = {{&IErrorInfo::GetSource, OLESTR("TintraSrvr.Tintra.1")},
                          {&IErrorInfo::GetDescription, OLESTR("SDK Command Error\n--invalid argument")},
                          {&IErrorInfo::GetHelpFile, OLESTR("help.chm")}};
  for (const Field &field : fields) {
    BSTR first = nullptr, second = nullptr;
    EXPECT_EQ((info->*field.get)(&first), S_OK);
    EXPECT_EQ((info->*field.get)(&second), S_OK);
    EXPECT_EQ(TextOf(first), field.expected);
    EXPECT_NE(first, second);  // each call hands out the caller's own copy
    SysFreeString(first);
    SysFreeString(second);
  }
  DWORD context = 0;
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 42u);
  info->Release();
  create->Release();
}

TEST_F(ErrorInfoTest, UnsetFieldsAndBadPointers) {
  ICreateErrorInfo *create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  IErrorInfo *info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)), S_OK);
  BSTR source = reinterpret_cast<BSTR>(&source);  // sentinel
  EXPECT_EQ(info->GetSource(&source), S_OK);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);
  EXPECT_EQ(info->GetHelpContext(nullptr), E_INVALIDARG);
  void *other = &other;
  EXPECT_EQ(info->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
  info->Release();
  create->Release();
}

TEST_F(ErrorInfoTest, GetHandsOutTheCurrentErrorOnce) {
  IErrorInfo *info = MakeError(OLESTR("first"));
  EXPECT_EQ(SetErrorInfo(0, info), S_OK);
  info->Release();  // the thread's slot keeps its own reference

  IErrorInfo *fetched = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &fetched), S_OK);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(DescriptionOf(fetched), WideText(OLESTR("first")));
  fetched->Release();

  IErrorInfo *again = reinterpret_cast<IErrorInfo *>(&again);
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
  EXPECT_EQ(again, nullptr);
}

TEST_F(ErrorInfoTest, LaterErrorReplacesAndNullClears) {
  IErrorInfo *first = MakeError(OLESTR("first"));
  IErrorInfo *second = MakeError(OLESTR("second"));
  SetErrorInfo(0, first);
  SetErrorInfo(0, second);
  first->Release();
  second->Release();
  IErrorInfo *fetched = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &fetched), S_OK);
  EXPECT_EQ(DescriptionOf(fetched), WideText(OLESTR("second")));
  fetched->Release();

  IErrorInfo *third = MakeError(OLESTR("third"));
  SetErrorInfo(0, third);
  third->Release();
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(GetErrorInfo(0, &fetched), S_FALSE);
}

TEST_F(ErrorInfoTest, ReservedArgumentsMustBeZero) {
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  IErrorInfo *fetched = nullptr;
  EXPECT_EQ(GetErrorInfo(1, &fetched), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST_F(ErrorInfoTest, EachThreadHasItsOwnError) {
  IErrorInfo *mine = MakeError(OLESTR("main thread"));
  SetErrorInfo(0, mine);
  mine->Release();

  HRESULT otherSawBefore = E_FAIL, otherSawAfter = E_FAIL;
  WideText otherDescription;
  std::thread other([&] {
    IErrorInfo *seen = nullptr;
    otherSawBefore = GetErrorInfo(0, &seen);
    if (seen) seen->Release();
    IErrorInfo *own = MakeError(OLESTR("other thread"));
    SetErrorInfo(0, own);
    own->Release();
    otherSawAfter = GetErrorInfo(0, &seen);
    if (seen) {
      otherDescription = DescriptionOf(seen);
      seen->Release();
    }
    // A thread that ends with an error still set must not leak it (checked by the sanitizer).
    own = MakeError(OLESTR("left behind"));
    SetErrorInfo(0, own);
    own->Release();
  });
  other.join();
  EXPECT_EQ(otherSawBefore, S_FALSE);
  EXPECT_EQ(otherSawAfter, S_OK);
  EXPECT_EQ(otherDescription, WideText(OLESTR("other thread")));

  IErrorInfo *fetched = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &fetched), S_OK);
  EXPECT_EQ(DescriptionOf(fetched), WideText(OLESTR("main thread")));
  fetched->Release();
}

}  // namespace
