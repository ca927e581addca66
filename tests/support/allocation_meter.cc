// The global operator new of a program that measures its allocations,
// counting while a meter is active on the thread. Both sides use malloc and
// free, as the sanitizers expect of a replaced operator new.
#include "tests/support/allocation_meter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int g_meters = 0;
thread_local std::size_t g_largest = 0;
thread_local std::size_t g_total = 0;

void Count(std::size_t size) {
  if (g_meters == 0) return;
  g_total += size;
  if (size > g_largest) g_largest = size;
}
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  Count(size);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// libFuzzer itself allocates with these: they must pair with the deletes here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count(size);
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qxvant_test {

AllocationMeter::AllocationMeter() {
  if (g_meters++ == 0) {
    g_largest = 0;
    g_total = 0;
  }
}
AllocationMeter::~AllocationMeter() { --g_meters; }
std::size_t AllocationMeter::Largest() const { return g_largest; }
std::size_t AllocationMeter::Total() const { return g_total; }

}  // namespace qxvant_test
