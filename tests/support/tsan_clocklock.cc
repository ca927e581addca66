// Thread sanitizer builds only: libstdc++ waits on a timed mutex with
// pthread_mutex_clocklock, which this toolchain's thread sanitizer does not
// intercept, so every lock taken that way looked unheld and the data it
// guards raced. The same wait through pthread_mutex_timedlock, which the
// sanitizer does see: the deadline moved from the given clock to the
// system clock that timedlock measures.
#include <errno.h>
#include <pthread.h>
#include <time.h>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline) {
  if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, deadline);
  struct timespec now_clock {};
  struct timespec now_real {};
  if (clock_gettime(clock, &now_clock) != 0 || clock_gettime(CLOCK_REALTIME, &now_real) != 0) return EINVAL;
  long long left = (static_cast<long long>(deadline->tv_sec) - now_clock.tv_sec) * 1000000000LL +
                   (deadline->tv_nsec - now_clock.tv_nsec);
  if (left < 0) left = 0;
  long long real = static_cast<long long>(now_real.tv_sec) * 1000000000LL + now_real.tv_nsec + left;
  struct timespec real_deadline {};
  real_deadline.tv_sec = static_cast<time_t>(real / 1000000000LL);
  real_deadline.tv_nsec = static_cast<long>(real % 1000000000LL);
  return pthread_mutex_timedlock(mutex, &real_deadline);
}
