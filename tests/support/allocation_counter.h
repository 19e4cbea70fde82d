// Counts every allocation through operator new in the test program that includes this header, and
// can make one of the non-throwing allocations (those the server's objects are created with) fail.
// Include it in exactly one source file of a program: it replaces the global operator new and
// delete for that whole program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace test_support {

inline std::atomic<long> g_allocations{0};

inline std::atomic<long> g_nothrow_countdown{0};

// Allocations made so far by the whole program.
inline long AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

// The n-th non-throwing allocation from now on returns null (n = 1: the next one); 0 cancels.
inline void FailNthNothrowAllocation(long n) { g_nothrow_countdown.store(n); }

}  // namespace test_support

// GCC sees the replaced operator new inlined into a delete expression and takes the pair for
// malloc and a mismatched deallocation; the pair here is malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  test_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  test_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
  long left = test_support::g_nothrow_countdown.load();
  while (left > 0 && !test_support::g_nothrow_countdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) return nullptr;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
