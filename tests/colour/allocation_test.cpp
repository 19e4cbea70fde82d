// The colour derivation and the flicker evaluation allocate nothing: counted through a replaced
// global operator new for this whole test program.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "colour/colour_quantities.h"
#include "colour/jeita_flicker.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// GCC sees the replaced operator new inlined into a delete expression and takes the pair for
// malloc and a mismatched deallocation; the pair here is malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

using namespace tintra::colour;

TEST(Allocation, TheCounterCounts) {
  const long before = allocations.load();
  int* volatile p = new int(1);  // volatile: the compiler may not leave the allocation out
  delete p;
  EXPECT_EQ(allocations.load() - before, 1);
}

TEST(Allocation, NoneInTheColourDerivationOrTheFlickerEvaluation) {
  std::array<std::int32_t, kFlickerSamples> samples{};
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<std::int32_t>(1000 + n % 37);
  std::array<float, kSpectrumEntries> spectrum{};
  float level = 0;
  double sink = 0;
  const long before = allocations.load();
  for (int i = 0; i < 100; ++i) {
    const ColourQuantities q = DeriveColourQuantities(95.047 + i, 100, 108.883, {0.3127f, 0.329f, 100}, i % 2);
    sink += q.user.dEUser;
    samples[static_cast<std::size_t>(i)] += i;
    sink += JeitaFlicker(samples, level, spectrum) ? level : 0;
  }
  const long during = allocations.load() - before;
  EXPECT_EQ(during, 0);
  EXPECT_NE(sink, 0);
}

}  // namespace
