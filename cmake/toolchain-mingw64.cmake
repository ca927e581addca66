# Cross-compiles the 64-bit Windows target (DLL and programs) with Debian's
# mingw-w64, POSIX thread model (std::thread, std::mutex), and runs the
# programs it builds under wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QXVANT_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
