// Checks shared by the block decoder fuzz targets: a violated property aborts,
// so the fuzzer keeps the input that broke it.
#ifndef QXVANT_FUZZ_FUZZ_CHECK_H_
#define QXVANT_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                  \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

#endif  // QXVANT_FUZZ_FUZZ_CHECK_H_
