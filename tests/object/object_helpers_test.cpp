// The object template, smart pointer, error-info support, VARIANT enumerator and connection point
// against the rules every client relies on.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include "counting_outer.h"
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "object/com_object.h"
#include "object/com_ptr.h"
#include "object/connection_point.h"
#include "object/enum_variant.h"
#include "object/module_state.h"
#include "object/support_error_info.h"

namespace {

using tintra::ComAggObject;
using tintra::ComObject;
using tintra::ComPtr;
using tintra::InterfaceEntry;
using tintra::MapEntry;

// A non-null value that is stored but not dereferenced. Out parameters start with it, so a
// following check for null proves that the callee wrote the null itself.
void* const kSentinel = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x5E5E5E5E));

struct ICounter : public IUnknown {
  virtual LONG STDMETHODCALLTYPE Value() = 0;
};
const IID IID_ICounter = {0x0b8a3f10, 0x1c2d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x01}};
const IID IID_IOther = {0x0b8a3f10, 0x1c2d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x02}};
const IID DIID_TestEvents = {0x0b8a3f10, 0x1c2d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x03}};

// What the test class saw during its life, in order.
std::vector<std::string> g_log;
HRESULT g_construct_result = S_OK;
// When set, the construction step keeps a reference to the object it builds (as a child holding
// its parent would).
bool g_keep_reference = false;
// Holds a counted reference when the flag above is set; the test that sets it must release it,
// because SetUp just clears the pointer.
ICounter* g_kept = nullptr;

// Construction, release step and destruction each write a log entry, so the log shows which of
// them ran and in which order. The IUnknown methods are left to ComObject or ComAggObject, which
// is why the same class can be built standalone or aggregated.
class CCounter : public tintra::ComObjectRoot, public ICounter, public tintra::SupportErrorInfoImpl<&IID_ICounter> {
 public:
  // The null entry ends the table. IUnknown has no entry, yet requests for it are answered, and
  // they give one pointer whichever interface is asked.
  static const InterfaceEntry<CCounter>* InterfaceMap() {
    static const InterfaceEntry<CCounter> map[] = {
        MapEntry<CCounter, ICounter>(IID_ICounter),
        MapEntry<CCounter, ISupportErrorInfo>(IID_ISupportErrorInfo),
        {nullptr, nullptr},
    };
    return map;
  }

  HRESULT FinalConstruct() {
    // An interface request inside the construction step must not destroy the object.
    ICounter* self = nullptr;
    // The new object's count is still zero here, so this request and its Release would take it to
    // one and back to zero, the point at which an object deletes itself. The creators have to
    // guard the count while this step runs.
    if (SUCCEEDED(static_cast<ICounter*>(this)->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&self)))) {
      if (g_keep_reference) {
        g_kept = self;
      } else {
        self->Release();
      }
    }
    g_log.push_back("construct");
    return g_construct_result;
  }
  // Runs when the last reference goes, while the fields still exist. It is skipped when
  // FinalConstruct fails, so cleanup needed in that case belongs in the destructor.
  void FinalRelease() { g_log.push_back("release step"); }
  STDMETHOD_(LONG, Value)() override { return 42; }

 protected:
  ~CCounter() { g_log.push_back("fields destroyed"); }
};

using Outer = test_support::CountingOuter;

class ObjectTemplate : public ::testing::Test {
 protected:
  // The log and the switches are globals that outlive a test, so each test of this fixture starts
  // by resetting them.
  void SetUp() override {
    g_log.clear();
    g_construct_result = S_OK;
    g_keep_reference = false;
    g_kept = nullptr;
    locks_before_ = tintra::ModuleLockCount();
  }
  LONG locks_before_ = 0;
};

TEST_F(ObjectTemplate, ActivationHandsOutCountZeroAndReleaseStepRunsBeforeFields) {
  ComObject<CCounter>* object = nullptr;
  // The class template's CreateInstance hands the object out with a count of zero. The
  // QueryInterface below takes it to 1, which is why AddRef then returns 2 and the final Release
  // returns 0 and destroys the object.
  ASSERT_EQ(ComObject<CCounter>::CreateInstance(&object), S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(g_log, std::vector<std::string>{"construct"});
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1);

  ICounter* counter = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(counter->AddRef(), 2u) << "the creator's request took the first reference";
  EXPECT_EQ(counter->Release(), 1u);
  EXPECT_EQ(counter->Value(), 42);
  EXPECT_EQ(counter->Release(), 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "release step", "fields destroyed"}));
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
}

TEST_F(ObjectTemplate, FailedConstructionDestroysTheObjectAndPassesTheResultOn) {
  // The three creators have to behave alike on failure: return the step's code unchanged, set the
  // out pointer to null and give the module lock back.
  for (HRESULT result : {E_OUTOFMEMORY, E_FAIL, static_cast<HRESULT>(0x80040192)}) {
    g_log.clear();
    g_construct_result = result;
    ComObject<CCounter>* object = reinterpret_cast<ComObject<CCounter>*>(kSentinel);
    EXPECT_EQ(ComObject<CCounter>::CreateInstance(&object), result);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "fields destroyed"}));
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);

    void* requested = kSentinel;
    EXPECT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, &requested), result);
    EXPECT_EQ(requested, nullptr);
    Outer outer;
    ComAggObject<CCounter>* aggregate = reinterpret_cast<ComAggObject<CCounter>*>(kSentinel);
    EXPECT_EQ(ComAggObject<CCounter>::CreateInstance(&outer, &aggregate), result);
    EXPECT_EQ(aggregate, nullptr);
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
  }
}

// A construction step may pass on a success code other than S_OK; the object it built is handed
// out by every creator, never a null object with a success result.
TEST_F(ObjectTemplate, SuccessCodeOfTheConstructionStepGivesALiveObject) {
  // MAKE_HRESULT gives 0x00040200 here: severity 0, facility 4 in the upper half and code 0x200 in
  // the lower. The sign bit is clear, so it is a success like S_FALSE, and the creators are
  // expected to return plain S_OK for both.
  for (HRESULT result : {S_FALSE, MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x200)}) {
    g_construct_result = result;
    ComObject<CCounter>* object = nullptr;
    ASSERT_EQ(ComObject<CCounter>::CreateInstance(&object), S_OK);
    ASSERT_NE(object, nullptr);
    // The count is still zero, so there is no reference to release and the object is deleted
    // directly.
    delete object;

    ComPtr<ICounter> counter;
    ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->Value(), 42);
    counter.Reset();

    Outer outer;
    ComAggObject<CCounter>* aggregate = nullptr;
    ASSERT_EQ(ComAggObject<CCounter>::CreateInstance(&outer, &aggregate), S_OK);
    ASSERT_NE(aggregate, nullptr);
    delete aggregate;
    EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
  }
}

TEST_F(ObjectTemplate, ReferenceKeptByTheConstructionStepStillCounts) {
  g_keep_reference = true;
  ICounter* counter = nullptr;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  ASSERT_NE(g_kept, nullptr);
  // Two references exist: one taken in FinalConstruct and one from CreateInstance. The first
  // Release leaves 1, and the kept pointer's Release reaches 0 and destroys the object.
  ASSERT_EQ(counter->Release(), 1u) << "the kept reference holds the object";
  EXPECT_EQ(g_log, std::vector<std::string>{"construct"});
  EXPECT_EQ(g_kept->Release(), 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "release step", "fields destroyed"}));
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
}

TEST_F(ObjectTemplate, QueryInterfaceClearsOutPointerAndKeepsIdentity) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);

  void* other = kSentinel;
  EXPECT_EQ(counter->QueryInterface(IID_IOther, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(counter->QueryInterface(IID_ICounter, nullptr), E_POINTER);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(counter.As(IID_ISupportErrorInfo, &support), S_OK);
  // Asking any interface of an object for IUnknown must give the same address, since clients
  // compare these pointers to tell whether two interfaces belong to one object.
  ComPtr<IUnknown> unknown_a, unknown_b;
  ASSERT_EQ(counter.As(IID_IUnknown, &unknown_a), S_OK);
  ASSERT_EQ(support.As(IID_IUnknown, &unknown_b), S_OK);
  EXPECT_EQ(unknown_a.Get(), unknown_b.Get());
}

TEST_F(ObjectTemplate, CreateInstanceDestroysObjectWhenInterfaceIsRefused) {
  void* object = kSentinel;
  // Construction succeeds here and only the interface is refused, so unlike a failed construction
  // the object goes through its release step before the destructor.
  EXPECT_EQ(tintra::CreateInstance<CCounter>(IID_IOther, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "release step", "fields destroyed"}));
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
}

TEST_F(ObjectTemplate, SupportsErrorInfoForMainInterfaceOnly) {
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICounter), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IOther), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
}

TEST_F(ObjectTemplate, ApartmentCheckRefusesOtherThreads) {
  ComObject<CCounter>* object = nullptr;
  ASSERT_EQ(ComObject<CCounter>::CreateInstance(&object), S_OK);
  ComPtr<ICounter> counter;
  ASSERT_EQ(object->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(object->CheckApartment(), S_OK);
  HRESULT from_other_thread = S_OK;
  // The thread is joined before the result is read, so the two threads do not race on the
  // variable. It starts as S_OK, so a thread that wrote nothing would fail the check.
  std::thread([&] { from_other_thread = object->CheckApartment(); }).join();
  EXPECT_EQ(from_other_thread, RPC_E_WRONG_THREAD);
}

TEST_F(ObjectTemplate, AggregatedObjectDelegatesToOuterExceptItsInnerUnknown) {
  Outer outer;
  ComAggObject<CCounter>* aggregate = nullptr;
  ASSERT_EQ(ComAggObject<CCounter>::CreateInstance(&outer, &aggregate), S_OK);
  IUnknown* inner = nullptr;
  // Asking the aggregate itself for IUnknown gives its inner unknown, whose count is the object's
  // own. ICounter, in contrast, counts on the outer object and sends its requests there.
  ASSERT_EQ(aggregate->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  EXPECT_EQ(inner, static_cast<IUnknown*>(aggregate));
  outer.inner = inner;
  const ULONG outer_before = outer.references;

  ICounter* counter = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_EQ(outer.references, outer_before + 1) << "the interface's reference counts on the outer object";
  EXPECT_EQ(counter->Value(), 42);

  IUnknown* identity = nullptr;
  // The request travels from the counter to the outer object, so the identity is the outer one; a
  // client sees a single object.
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  counter->Release();
  EXPECT_EQ(outer.references, outer_before);

  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_ + 1);
  // The interface references went to the outer object, so the inner unknown's one reference is the
  // last and its release destroys the aggregate.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "release step", "fields destroyed"}));
}

// GoogleTest runs suites whose names end in DeathTest before the others. Taking the address of a
// full ComPtr would let the callee overwrite the pointer and leak its reference, so operator&
// stops the program.
TEST(ComPtrDeathTest, RefusesToOverwriteALivePointerThroughAddress) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  EXPECT_DEATH((void)&counter, "live pointer");
}

TEST(ComPtr, CopiesCountAndMovesDoNot) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  // The copy raises the count from 1 to 2, so the probing AddRef returns 3. A move hands the
  // reference over and leaves the source empty, so the same probe returns 3 again.
  ComPtr<ICounter> copy = counter;
  EXPECT_EQ(counter->AddRef(), 3u);
  counter->Release();
  ComPtr<ICounter> moved = std::move(copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(counter->AddRef(), 3u);
  counter->Release();
  ICounter* out = reinterpret_cast<ICounter*>(kSentinel);
  EXPECT_EQ(moved.CopyTo(&out), S_OK);
  EXPECT_EQ(out, counter.Get());
  out->Release();
  EXPECT_EQ(moved.CopyTo(nullptr), E_POINTER);
}

// --- VARIANT enumerator ---

VARIANT LongVariant(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Fetches up to count items and gives back their values, with the HRESULT through result. An item
// of another type shows as -1, so a wrong type fails the comparison.
std::vector<LONG> TakeLongs(IEnumVARIANT* enumerator, ULONG count, HRESULT* result) {
  std::vector<VARIANT> items(count);
  // An odd start value makes an enumerator that does not write the count visible: the loop below
  // would then return all count items, and its second bound keeps it inside the vector.
  ULONG fetched = 12345;
  *result = enumerator->Next(count, items.data(), &fetched);
  std::vector<LONG> values;
  for (ULONG i = 0; i < fetched && i < count; ++i) {
    values.push_back(items[i].vt == VT_I4 ? items[i].lVal : -1);
    VariantClear(&items[i]);
  }
  return values;
}

// Failures are recorded with EXPECT because the ASSERT macros return without a value and do not
// compile in a function that returns one. The result can thus be empty, so a caller has to check
// it before use.
ComPtr<IEnumVARIANT> MakeEnumerator(const std::vector<VARIANT>& items) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(tintra::CreateVariantEnumerator(items.data(), static_cast<ULONG>(items.size()), &unknown), S_OK);
  ComPtr<IEnumVARIANT> enumerator;
  EXPECT_EQ(unknown.As(IID_IEnumVARIANT, &enumerator), S_OK);
  return enumerator;
}

TEST(VariantEnumerator, WalksASnapshotInOrder) {
  std::vector<VARIANT> items = {LongVariant(10), LongVariant(20), LongVariant(30)};
  ComPtr<IEnumVARIANT> enumerator = MakeEnumerator(items);
  ASSERT_TRUE(enumerator);
  items[0].lVal = 99;  // later changes of the source do not show

  HRESULT hr = E_FAIL;
  EXPECT_EQ(TakeLongs(enumerator.Get(), 2, &hr), (std::vector<LONG>{10, 20}));
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(TakeLongs(enumerator.Get(), 5, &hr), (std::vector<LONG>{30}));
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(TakeLongs(enumerator.Get(), 1, &hr), std::vector<LONG>{});
  EXPECT_EQ(hr, S_FALSE);

  EXPECT_EQ(enumerator->Reset(), S_OK);
  EXPECT_EQ(enumerator->Skip(2), S_OK);
  EXPECT_EQ(TakeLongs(enumerator.Get(), 1, &hr), (std::vector<LONG>{30}));
  EXPECT_EQ(enumerator->Reset(), S_OK);
  // Skipping 4 of 3 items returns S_FALSE and leaves the position at the end, so the next fetch
  // finds nothing.
  EXPECT_EQ(enumerator->Skip(4), S_FALSE);
  EXPECT_EQ(TakeLongs(enumerator.Get(), 1, &hr), std::vector<LONG>{});
}

TEST(VariantEnumerator, CloneKeepsPositionAndMovesOnItsOwn) {
  std::vector<VARIANT> items = {LongVariant(1), LongVariant(2), LongVariant(3)};
  ComPtr<IEnumVARIANT> enumerator = MakeEnumerator(items);
  ASSERT_TRUE(enumerator);
  HRESULT hr = E_FAIL;
  TakeLongs(enumerator.Get(), 1, &hr);
  ComPtr<IEnumVARIANT> clone;
  // The clone starts at position 1, after the item already fetched. It reads 2 and 3 to its end,
  // and the original still gives 2, so the position is not shared.
  ASSERT_EQ(enumerator->Clone(&clone), S_OK);
  EXPECT_EQ(TakeLongs(clone.Get(), 3, &hr), (std::vector<LONG>{2, 3}));
  EXPECT_EQ(TakeLongs(enumerator.Get(), 1, &hr), (std::vector<LONG>{2}));
  EXPECT_EQ(enumerator->Clone(nullptr), E_POINTER);
}

TEST(VariantEnumerator, RefusesToHandOutMoreThanOneWithoutACount) {
  std::vector<VARIANT> items = {LongVariant(1), LongVariant(2)};
  ComPtr<IEnumVARIANT> enumerator = MakeEnumerator(items);
  ASSERT_TRUE(enumerator);
  VARIANT out[2];
  // Without a count the caller could not learn how many of the two slots were filled, so a null
  // count is accepted just for a single item.
  EXPECT_EQ(enumerator->Next(2, out, nullptr), E_INVALIDARG);
  VariantInit(&out[0]);
  EXPECT_EQ(enumerator->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].lVal, 1);
}

TEST(VariantEnumerator, HoldsObjectReferencesUntilReleased) {
  ComPtr<ICounter> counter;
  ASSERT_EQ(tintra::CreateInstance<CCounter>(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
  VARIANT item;
  VariantInit(&item);
  item.vt = VT_UNKNOWN;
  // The pointer is borrowed without AddRef, so this variant must not be cleared: VariantClear
  // would release a reference it does not own.
  item.punkVal = counter.Get();
  std::vector<VARIANT> items = {item};
  {
    ComPtr<IEnumVARIANT> enumerator = MakeEnumerator(items);
    // The test holds one reference and the snapshot another, so the probing AddRef returns 3; once
    // the enumerator is gone it returns 2.
    EXPECT_EQ(counter->AddRef(), 3u) << "the snapshot holds its own reference";
    counter->Release();
  }
  EXPECT_EQ(counter->AddRef(), 2u) << "released with the enumerator";
  counter->Release();
}

// --- connection point ---

class CEventSource : public tintra::ComObjectRoot, public tintra::ConnectionPointContainerImpl<&DIID_TestEvents> {
 public:
  static const InterfaceEntry<CEventSource>* InterfaceMap() {
    static const InterfaceEntry<CEventSource> map[] = {
        MapEntry<CEventSource, IConnectionPointContainer>(IID_IConnectionPointContainer),
        {nullptr, nullptr},
    };
    return map;
  }
  void Fire(DISPID member) { EventPoint().FireDispatch(member); }
};

// A sink that records the calls it gets; optionally answers for the event interface.
class Sink : public IDispatch {
 public:
  explicit Sink(bool answers_events) : answers_events_(answers_events) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || (answers_events_ && riid == DIID_TestEvents)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // The count does not control the sink's life: the sinks live on the stack, and Release deletes
  // nothing at zero. It starts at 1 for the test itself, so 1 means that no one else holds the
  // sink.
  STDMETHOD_(ULONG, AddRef)() override { return ++references; }
  STDMETHOD_(ULONG, Release)() override { return --references; }
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                    UINT*) override {
    calls.push_back(member);
    EXPECT_TRUE(IsEqualGUID(riid, IID_NULL));
    EXPECT_EQ(flags, DISPATCH_METHOD);
    EXPECT_TRUE(params != nullptr && params->cArgs == 0);
    if (on_call) on_call();
    return E_FAIL;  // a failing sink must not stop the others
  }

  ULONG references = 1;
  std::vector<DISPID> calls;
  std::function<void()> on_call;

 private:
  bool answers_events_;
};

ComPtr<IConnectionPoint> FindPoint(IConnectionPointContainer* container) {
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIID_TestEvents, &point), S_OK);
  return point;
}

TEST(ConnectionPoint, OnlyTheEventInterfaceHasAPoint) {
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tintra::CreateInstance<CEventSource>(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(kSentinel);
  EXPECT_EQ(container->FindConnectionPoint(IID_IOther, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  ComPtr<IConnectionPoint> found = FindPoint(container.Get());
  ASSERT_TRUE(found);
  IID iid = {};
  EXPECT_EQ(found->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, DIID_TestEvents));
  ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(found->GetConnectionPointContainer(&back), S_OK);
  EXPECT_EQ(back.Get(), container.Get());
}

TEST(ConnectionPoint, AdviseFiresEverySinkAndUnadviseStops) {
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tintra::CreateInstance<CEventSource>(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  auto* source = static_cast<CEventSource*>(container.Get());
  ComPtr<IConnectionPoint> point = FindPoint(container.Get());
  ASSERT_TRUE(point);

  Sink refusing(false), first(true), second(true);
  DWORD cookie = 77;
  EXPECT_EQ(point->Advise(&refusing, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(&first, &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(&second, &second_cookie), S_OK);
  EXPECT_NE(first_cookie, second_cookie);

  source->Fire(1);
  source->Fire(1);
  EXPECT_EQ(first.calls, (std::vector<DISPID>{1, 1}));
  EXPECT_EQ(second.calls, (std::vector<DISPID>{1, 1}));

  EXPECT_EQ(point->Unadvise(first_cookie), S_OK);
  EXPECT_EQ(point->Unadvise(first_cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(first.references, 1u) << "unadvise released the sink";
  source->Fire(1);
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls.size(), 3u);
  // The sinks were declared after the container and the point, so they are destroyed first.
  // Disconnecting now keeps the source from releasing a sink that is already gone.
  point->Unadvise(second_cookie);
}

TEST(ConnectionPoint, EnumeratorsListThePointAndItsConnections) {
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tintra::CreateInstance<CEventSource>(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  ComPtr<IConnectionPoint> point = FindPoint(container.Get());
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  // Two are asked for and the one point comes back, so the result is S_FALSE with a count of 1.
  // The pointer returned carries a reference, released below.
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(listed[0], point.Get());
  listed[0]->Release();

  Sink first(true), second(true);
  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(&first, &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(&second, &second_cookie), S_OK);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  point->Unadvise(first_cookie);  // a snapshot: the list it gives was taken before
  CONNECTDATA data[3] = {};
  // The snapshot still lists both connections, though the first has been removed. Each pUnk handed
  // out carries its own reference, which the test must release.
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, first_cookie);
  EXPECT_EQ(data[0].pUnk, static_cast<IUnknown*>(&first));
  EXPECT_EQ(data[1].dwCookie, second_cookie);
  data[0].pUnk->Release();
  data[1].pUnk->Release();
  // The two are the test's own and the enumerator's; the connection's went with Unadvise, and the
  // one handed out in data was released.
  EXPECT_EQ(first.references, 2u) << "the enumerator still holds the sink it listed";
  connections.Reset();
  EXPECT_EQ(first.references, 1u);
  point->Unadvise(second_cookie);
}

TEST(ConnectionPoint, SinkMayUnadviseDuringTheEvent) {
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(tintra::CreateInstance<CEventSource>(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
  ComPtr<IConnectionPoint> point = FindPoint(container.Get());
  Sink first(true), second(true);
  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(&first, &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(&second, &second_cookie), S_OK);
  // This runs in the middle of Fire and removes both connections, including that of the sink not
  // called yet. Firing has to work on its own list with its own references, or the loop would run
  // over a changed list.
  first.on_call = [&] {
    point->Unadvise(first_cookie);
    point->Unadvise(second_cookie);
  };
  static_cast<CEventSource*>(container.Get())->Fire(1);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 1u) << "the event goes to the sinks connected when it fired";
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(second.references, 1u);
}

TEST(ConnectionPoint, PointKeepsContainerAliveAndSinksGoWithIt) {
  const LONG locks_before = tintra::ModuleLockCount();
  // Declared before the point, so the sink outlives the container, which releases it when the
  // point goes.
  Sink sink(true);
  ComPtr<IConnectionPoint> point;
  {
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(
        tintra::CreateInstance<CEventSource>(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
        S_OK);
    point = FindPoint(container.Get());
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  }
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before + 1) << "the point holds its container";
  ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  // This reference would keep the container alive past the reset of the point, so it is dropped
  // first.
  back.Reset();
  EXPECT_EQ(sink.references, 2u);
  point.Reset();
  EXPECT_EQ(tintra::ModuleLockCount(), locks_before);
  EXPECT_EQ(sink.references, 1u) << "the container released its sinks";
}

}  // namespace
