// The class object of a creatable class: what its CreateInstance hands out for each result of the
// class's construction step, plain and aggregated, and the module locks it keeps.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include "counting_outer.h"
#include "class_factory.h"
#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/module_state.h"

namespace {

using tintra::ComPtr;

// Put into an out-pointer before a call that must fail: finding null afterwards shows that the
// call cleared it, which a pointer that began as null could not show.
void* const kSentinel = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

struct IValue : public IUnknown {
  virtual LONG STDMETHODCALLTYPE Value() = 0;
};
const IID IID_IValue = {0x3f0c9a21, 0x5b7d, 0x4e10, {0x8c, 0x2a, 0x11, 0x6d, 0x90, 0x4e, 0xb3, 0x01}};

// What FinalConstruct returns for the next object. It outlives a test, so SetUp puts it back to
// S_OK.
HRESULT g_construct_result = S_OK;

class CValue : public tintra::ComObjectRoot, public IValue {
 public:
  // The null entry ends the map, so a new interface goes above it.
  static const tintra::InterfaceEntry<CValue>* InterfaceMap() {
    static const tintra::InterfaceEntry<CValue> map[] = {
        tintra::MapEntry<CValue, IValue>(IID_IValue),
        {nullptr, nullptr},
    };
    return map;
  }
  HRESULT FinalConstruct() { return g_construct_result; }
  STDMETHOD_(LONG, Value)() override { return 7; }
};

using Outer = test_support::CountingOuter;

class ClassFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    g_construct_result = S_OK;
    // Read before the factory exists, so that TearDown can demand the same count once the factory
    // is gone. A lock or object left by a test body fails there.
    locks_before_ = tintra::ModuleLockCount();
    factory_.Attach(new tintra::ClassFactory<CValue>());  // starts with the module's own reference
  }
  void TearDown() override {
    factory_.Reset();
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
  }

  ComPtr<IClassFactory> factory_;
  LONG locks_before_ = 0;
};

TEST_F(ClassFactory, SuccessCodeOfTheConstructionStepGivesALiveObject) {
  // S_FALSE is a success code too, yet CreateInstance answers S_OK for both: the step's code
  // reaches the caller only when it is a failure.
  for (HRESULT result : {S_OK, S_FALSE}) {
    g_construct_result = result;
    ComPtr<IValue> value;
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IValue, reinterpret_cast<void**>(&value)), S_OK);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Value(), 7);

    Outer outer;
    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory_->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    ASSERT_TRUE(inner);
    // The outer needs the inner unknown before its QueryInterface can reach IValue. The locals are
    // destroyed in reverse order, so through_outer goes first and the outer last.
    outer.inner = inner.Get();
    ComPtr<IValue> through_outer;
    ASSERT_EQ(outer.QueryInterface(IID_IValue, reinterpret_cast<void**>(&through_outer)), S_OK);
    EXPECT_EQ(through_outer->Value(), 7);
  }
}

TEST_F(ClassFactory, FailureOfTheConstructionStepIsPassedOnWithoutAnObject) {
  g_construct_result = E_OUTOFMEMORY;
  void* object = kSentinel;
  EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IValue, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  Outer outer;
  // The call above set the pointer to null, so the sentinel is put back for the aggregated case.
  object = kSentinel;
  EXPECT_EQ(factory_->CreateInstance(&outer, IID_IUnknown, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  // An object whose construction failed must leave no module lock behind, or the module could not
  // be unloaded.
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
}

TEST_F(ClassFactory, AggregateIsHandedOutOnlyAsItsInnerUnknown) {
  Outer outer;
  void* object = kSentinel;
  // CValue does implement IValue; the refusal comes from asking for it together with an outer.
  EXPECT_EQ(factory_->CreateInstance(&outer, IID_IValue, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IValue, nullptr), E_POINTER);
}

TEST_F(ClassFactory, ClientReferencesAndLocksCountAsModuleLocks) {
  ComPtr<IClassFactory> client_reference = factory_;
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1) << "a reference beyond the module's own is a lock";
  client_reference.Reset();
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
  EXPECT_EQ(factory_->LockServer(TRUE), S_OK);
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1);
  EXPECT_EQ(factory_->LockServer(FALSE), S_OK);
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
}

}  // namespace
