// A hint to the processor that memory will be read soon, for walks over many
// separate heap blocks whose addresses are known a few steps ahead. Never
// reads the memory itself: any address may be given. Does nothing where the
// compiler offers no such hint.
#ifndef QXVANT_PLATFORM_PREFETCH_H_
#define QXVANT_PLATFORM_PREFETCH_H_

namespace platform {

inline void Prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

}  // namespace platform

#endif  // QXVANT_PLATFORM_PREFETCH_H_
