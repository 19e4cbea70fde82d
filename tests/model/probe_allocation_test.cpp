// A probe's stores allocate nothing: the colour store with every derived quantity and the JEITA
// flicker store, counted through the program's replaced operator new. And a clone whose set or
// member copy cannot be created reports 600/602 and leaves nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "allocation_counter.h"
#include "instrument_probes.h"

namespace model_test {
namespace {

using test_support::AllocationCount;

TEST(ProbeAllocation, TheCounterCounts) {
  const long before = AllocationCount();
  int* volatile p = new int(1);  // volatile: the compiler may not leave the allocation out
  delete p;
  EXPECT_EQ(AllocationCount() - before, 1);
}

TEST(ProbeAllocation, NoneInTheStores) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  {
    InstrumentProbes instrument;
    ASSERT_NO_FATAL_FAILURE(BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(), "1", instrument));
    CProbe& probe = instrument.Probe(1);
    *instrument.context->ProbeMemoryStatusRec(1) = {-1, -1, -1, 0.3127f, 0.329f, 100};
    std::array<std::int32_t, 512> samples{};
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<std::int32_t>(1000 + n % 37);
    const long before = AllocationCount();
    int stored = 0;
    for (int i = 0; i < 100; ++i) {
      probe.StoreXYZ(95.047 + i, 100, 108.883);
      samples[static_cast<std::size_t>(i)] += i;
      stored += probe.StoreFlickerSamples(samples) ? 1 : 0;
    }
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(stored, 100);
    probe.SetOutput(1);
    float dE = 0;
    ASSERT_EQ(instrument.ProbeItf(1)->get_dEUser(&dE), S_OK);
    EXPECT_GT(dE, 0.0f) << "the stores did their work";
  }
  CoUninitialize();
}

// Object creation fails only when memory runs out, which the real path cannot bring about on
// demand: here the n-th object allocation of Clone fails.
TEST(ProbeAllocation, ACloneThatCannotBeCreatedIsReportedAndReleased) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const LONG locksBefore = tintra::ModuleLockCount();
  {
    InstrumentProbes instrument;
    ASSERT_NO_FATAL_FAILURE(BuildInstrumentProbes(std::make_shared<tintra::InstrumentContext>(), "123", instrument));
    // The port is not open: each "OPR" fails, but the probe joins all the same.
    for (const OLECHAR* id : {OLESTR("P1"), OLESTR("P2"), OLESTR("P3")}) {
      EXPECT_EQ(instrument.outputProbes->Add(Bstr(id)), E_FAIL);
    }
    const LONG locksWithInstrument = tintra::ModuleLockCount();
    const struct {
      long failing;  // which object allocation fails: the set, then one copy per member
      HRESULT hr;
    } rows[] = {{1, E_OUTOFMEMORY}, {2, E_OUTOFMEMORY}, {4, E_OUTOFMEMORY}, {5, S_OK}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.failing);
      IOutputProbes* clone = reinterpret_cast<IOutputProbes*>(static_cast<ULONG_PTR>(0x5E5E5E5E));
      test_support::FailNthNothrowAllocation(row.failing);
      const HRESULT hr = instrument.outputProbes->Clone(&clone);
      test_support::FailNthNothrowAllocation(0);
      EXPECT_EQ(hr, row.hr);
      if (FAILED(hr)) {
        EXPECT_EQ(clone, nullptr);
        EXPECT_EQ(Described(), "COM Error\n--QueryInterface() fai");
        EXPECT_EQ(tintra::ModuleLockCount(), locksWithInstrument) << "the partial clone was released";
      } else {
        LONG count = 0;
        EXPECT_EQ(clone->get_Count(&count), S_OK);
        EXPECT_EQ(count, 3);
        clone->Release();
      }
    }
  }
  EXPECT_EQ(tintra::ModuleLockCount(), locksBefore);
  SetErrorInfo(0, nullptr);
  CoUninitialize();
}

}  // namespace
}  // namespace model_test
