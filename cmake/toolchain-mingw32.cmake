# Cross-compiles the 32-bit Windows target, the one a 32-bit host process
# loads, with Debian's mingw-w64 (i686, POSIX thread model), and runs the
# programs it builds under 32-bit wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QXVANT_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

# Doubles in SSE2 registers, as on every other target: the x87 unit's 80-bit
# intermediates would round differently from the 64-bit builds. Each function
# that needs it realigns its stack, so a caller that keeps only the 4-byte
# alignment of the 32-bit Windows ABI is served too.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
