// The substitutable tick source; the system's own count lives in the
// platform's SystemTickCountMs.
#include "platform/clock.h"

#include <atomic>

#include "platform/system_sources.h"

namespace platform {

namespace {
std::atomic<TickSource> g_tick_source{nullptr};
}  // namespace

uint32_t TickCountMs() {
  const TickSource source = g_tick_source.load(std::memory_order_acquire);
  return source != nullptr ? source() : SystemTickCountMs();
}

void SetTickSource(TickSource source) { g_tick_source.store(source, std::memory_order_release); }

}  // namespace platform
