// Measures what this thread allocates through the global operator new while
// a meter lives: the total and the largest single allocation. The program
// that links allocation_meter.cc has its global operator new replaced by
// one that counts (malloc and free underneath, as the sanitizers expect).
#ifndef QXVANT_TESTS_SUPPORT_ALLOCATION_METER_H_
#define QXVANT_TESTS_SUPPORT_ALLOCATION_METER_H_

#include <cstddef>

namespace qxvant_test {

class AllocationMeter {
 public:
  AllocationMeter();
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;
  std::size_t Largest() const;
  std::size_t Total() const;
};

}  // namespace qxvant_test

#endif  // QXVANT_TESTS_SUPPORT_ALLOCATION_METER_H_
