// The automation base as its classes use it: reports that name the class's interface, failure
// codes chosen by the detail, the guard around entry points (exceptions, stale error
// information) and construction with arguments in one step.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "error_info_seen.h"
#include "object/automation_object.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/module_state.h"

namespace {

using test_support::TakeErrorInfo;
using tintra::ComPtr;
using tintra::ObjectDetail;
using tintra::ObjectPtr;
using tintra::ServerDetail;

// The three identifiers differ only in their last byte, so mixing up the interface, the class and
// the interface the object refuses shows in the GUID checks.
const IID IID_IThing = {0x7c41d0a2, 0x93e5, 0x4b8f, {0xa1, 0x07, 0x5e, 0x2c, 0x6b, 0x90, 0x11, 0x01}};
const CLSID CLSID_Thing = {0x7c41d0a2, 0x93e5, 0x4b8f, {0xa1, 0x07, 0x5e, 0x2c, 0x6b, 0x90, 0x11, 0x02}};
const IID IID_IOther = {0x7c41d0a2, 0x93e5, 0x4b8f, {0xa1, 0x07, 0x5e, 0x2c, 0x6b, 0x90, 0x11, 0x03}};

// An early-bound interface whose methods each end one way.
struct IThing : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Refuse(LONG detail) = 0;
  virtual HRESULT STDMETHODCALLTYPE RefuseObject(LONG detail, HRESULT failure) = 0;
  virtual HRESULT STDMETHODCALLTYPE Throw(LONG kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReturnUnreported(HRESULT result) = 0;
  virtual HRESULT STDMETHODCALLTYPE PassOn(IThing* other, LONG detail) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(LONG* value) = 0;
};

// What the construction step of CThing returns. MakeObject passes a failure on, so a test that
// changes this must do so after SetUp has built its own object; SetUp puts S_OK back for the next
// test.
HRESULT g_construct_result = S_OK;

// Each entry point does its work in a lambda handed to Guarded, which turns exceptions into
// failure codes and deals with error information left by earlier calls. A method added without the
// guard would let its exceptions reach the caller.
class CThing : public tintra::AutomationObject<CThing, IThing, &IID_IThing, &CLSID_Thing> {
 public:
  HRESULT FinalConstruct() { return g_construct_result; }

  STDMETHOD(Refuse)(LONG detail) override {
    return Guarded([&] { return Fail(static_cast<ServerDetail>(detail)); });
  }
  STDMETHOD(RefuseObject)(LONG detail, HRESULT failure) override {
    // The two-argument form returns the caller's failure code, so E_NOINTERFACE stays
    // E_NOINTERFACE; a success code such as S_OK comes back as E_UNEXPECTED.
    return Guarded([&] { return Fail(static_cast<ObjectDetail>(detail), failure); });
  }
  STDMETHOD(Throw)(LONG kind) override {
    // The return type is spelled out because every path throws; without a return statement the
    // lambda would be deduced as void. A kind of 2 throws a plain LONG, which a handler for
    // std::exception does not catch.
    return Guarded([&]() -> HRESULT {
      if (kind == 0) throw std::bad_alloc();
      if (kind == 1) throw std::runtime_error("unexpected");
      throw kind;
    });
  }
  STDMETHOD(ReturnUnreported)(HRESULT result) override {
    // No report is made here, so after a failing result any description found must be stale.
    return Guarded([&] { return result; });
  }
  // Passes another object's failure on unchanged, as the root does with an instrument's.
  STDMETHOD(PassOn)(IThing* other, LONG detail) override {
    return Guarded([&] { return other->Refuse(detail); });
  }
  STDMETHOD(get_Value)(LONG* value) override {
    return Guarded([&] {
      if (value == nullptr) return Fail(ServerDetail::kNullPointer);
      *value = Value;
      return S_OK;
    });
  }

 protected:
  explicit CThing(LONG value) : Value(value) {}

 private:
  LONG Value;
};

class AutomationObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_FALSE, meaning COM is already initialised on this thread, is accepted as well and also has
    // to be balanced by CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    SetErrorInfo(0, nullptr);
    g_construct_result = S_OK;
    // Read before the object is made, since a live object holds one module lock; TearDown expects
    // the same number once the object is gone.
    locks_before_ = tintra::ModuleLockCount();
    ASSERT_EQ(tintra::MakeObject(&thing_, 5), S_OK);
  }
  void TearDown() override {
    // The object goes first: the lock count is compared after it, and it must be released while
    // COM is still initialised.
    thing_.Reset();
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  // An earlier failure's description, not fetched by the client.
  void LeaveEarlierDescription() {
    ASSERT_EQ(thing_->Refuse(static_cast<LONG>(ServerDetail::kDuplicateId)), static_cast<HRESULT>(0x80040193));
  }

  ObjectPtr<CThing> thing_;
  LONG locks_before_ = 0;
};

TEST_F(AutomationObject, FailReportsNamingTheInterfaceAndReturnsTheDetailsCode) {
  const struct {
    ServerDetail detail;
    HRESULT result;
    const char* description;
  } rows[] = {
      {ServerDetail::kInvalidArgument, static_cast<HRESULT>(0x80040192), "SDK Command Error\n--invalid argument\n--check value"},
      {ServerDetail::kNoOutputProbes, static_cast<HRESULT>(0x800401AD),
       "SDK Command Error\n--No output probes have been specified\n--check program"},
      {ServerDetail::kNullPointer, E_POINTER, "SDK Command Error\n--null pointer\n--check program"},
      {ServerDetail::kSdkProblem, E_FAIL, "SDK Command Error\n--SDK has problem\n--Please report to Vantor"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    EXPECT_EQ(thing_->Refuse(static_cast<LONG>(row.detail)), row.result);
    const test_support::ErrorSeen seen = TakeErrorInfo();
    ASSERT_TRUE(seen.present);
    EXPECT_EQ(seen.description, row.description);
    EXPECT_TRUE(IsEqualGUID(seen.guid, IID_IThing));
    EXPECT_EQ(seen.source, "") << "the coclass has no registered ProgID";
  }
  EXPECT_EQ(thing_->get_Value(nullptr), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--null pointer\n--check program");
}

TEST_F(AutomationObject, ObjectFailuresPassTheFailingCodeOnAndNeverASuccess) {
  EXPECT_EQ(thing_->RefuseObject(static_cast<LONG>(ObjectDetail::kCreationFailed), E_OUTOFMEMORY), E_OUTOFMEMORY);
  EXPECT_EQ(TakeErrorInfo().description, "COM Error\n--QueryInterface() fai");
  EXPECT_EQ(thing_->RefuseObject(static_cast<LONG>(ObjectDetail::kInterfaceRefused), E_NOINTERFACE), E_NOINTERFACE);
  EXPECT_EQ(TakeErrorInfo().description, "COM Error\n--QueryInterface() fail");
  // A step that handed back a success code beside its failure still makes a failing call.
  EXPECT_EQ(thing_->RefuseObject(static_cast<LONG>(ObjectDetail::kInterfaceRefused), S_OK), E_UNEXPECTED);
  EXPECT_EQ(TakeErrorInfo().description, "COM Error\n--QueryInterface() fail");
}

// Of the three cases only bad_alloc keeps a code of its own, E_OUTOFMEMORY; the runtime_error and
// the thrown LONG both become E_UNEXPECTED, and all three carry the same general description.
TEST_F(AutomationObject, NoExceptionLeavesAnEntryPoint) {
  const struct {
    LONG kind;
    HRESULT result;
  } rows[] = {{0, E_OUTOFMEMORY}, {1, E_UNEXPECTED}, {2, E_UNEXPECTED}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(thing_->Throw(row.kind), row.result);
    const test_support::ErrorSeen seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, "SDK Command Error\n--SDK has problem\n--Please report to Vantor");
    EXPECT_TRUE(IsEqualGUID(seen.guid, IID_IThing));
  }
}

TEST_F(AutomationObject, FailureThatReportsNothingLeavesNoEarlierDescription) {
  // The guard has to remove the old report here; otherwise a client would read the duplicate-ID
  // text as the reason for, say, E_NOTIMPL.
  for (HRESULT unreported : {E_NOTIMPL, E_OUTOFMEMORY, static_cast<HRESULT>(0x80040191)}) {
    LeaveEarlierDescription();
    EXPECT_EQ(thing_->ReturnUnreported(unreported), unreported);
    EXPECT_FALSE(TakeErrorInfo().present);
  }
}

TEST_F(AutomationObject, SuccessAndPassedOnReportsKeepTheirDescription) {
  LeaveEarlierDescription();
  LONG value = 0;
  EXPECT_EQ(thing_->get_Value(&value), S_OK);
  EXPECT_EQ(value, 5);
  // S_FALSE counts as a success because its sign bit is clear, so the guard leaves the report in
  // place for it too.
  EXPECT_EQ(thing_->ReturnUnreported(S_FALSE), S_FALSE);
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--duplication of name or ID,etc\n--check context")
      << "a success leaves the error information alone";

  ObjectPtr<CThing> child;
  ASSERT_EQ(tintra::MakeObject(&child, 9), S_OK);
  // The child sets its report while the outer guard is running, so the guard must tell a fresh
  // report from a stale one and keep the fresh one.
  EXPECT_EQ(thing_->PassOn(child.Get(), static_cast<LONG>(ServerDetail::kInvalidKroNumber)),
            static_cast<HRESULT>(0x80040197));
  EXPECT_EQ(TakeErrorInfo().description, "SDK Command Error\n--invalid KRO number\n--check value")
      << "the other object's report describes the failure passed on";
}

TEST_F(AutomationObject, TheLinkReportsThroughTheObjectWhoseOperationRuns) {
  // The object is its own ErrorReporter, so code that knows nothing of IThing can report through
  // it, and the report still names IThing.
  tintra::ErrorReporter& reporter = *thing_.Get();
  reporter.ReportError(tintra::kCategoryPort, -212);
  const test_support::ErrorSeen seen = TakeErrorInfo();
  EXPECT_EQ(seen.description, "Communication Port Error\n--RS already closed\n--chek program");
  EXPECT_TRUE(IsEqualGUID(seen.guid, IID_IThing));
}

TEST_F(AutomationObject, InterfaceMapAndErrorInfoSupportNameTheInterface) {
  ComPtr<IThing> thing;
  ASSERT_EQ(thing_.As(IID_IThing, &thing), S_OK);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(thing_.As(IID_IDispatch, &dispatch), S_OK);
  EXPECT_EQ(static_cast<IDispatch*>(thing.Get()), dispatch.Get()) << "IDispatch is the dual interface's";
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(thing_.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IThing), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IUnknown> other;
  EXPECT_EQ(thing_.As(IID_IOther, &other), E_NOINTERFACE);
}

TEST_F(AutomationObject, MakeObjectHoldsTheFirstReferenceAndFreesOnFailure) {
  // AddRef returns the new count, so 2 means that the object held one reference before; the
  // Release puts it back.
  EXPECT_EQ(thing_->AddRef(), 2u) << "the pointer holds the only reference";
  thing_->Release();
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1);

  for (HRESULT failure : {E_OUTOFMEMORY, E_FAIL}) {
    g_construct_result = failure;
    // The fixture's own object accounts for the one extra lock; a failed object that lingered
    // would make it two.
    ObjectPtr<CThing> failed;
    EXPECT_EQ(tintra::MakeObject(&failed, 1), failure);
    EXPECT_FALSE(failed);
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1) << "the failed object is gone";
  }
  g_construct_result = S_OK;
  // With nullptr there is no pointer type to deduce the class from, so it is named explicitly.
  EXPECT_EQ(tintra::MakeObject<CThing>(nullptr, 1), E_POINTER);
}

}  // namespace
