# The part of the Windows toolchains that does not depend on the target's
# word size. The including file sets CMAKE_SYSTEM_PROCESSOR and
# QXVANT_MINGW_PREFIX first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QXVANT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXVANT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QXVANT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXVANT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and DLLs carry their C, C++ and thread runtimes, so wine needs no
# DLL search path into the compiler's folders.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(QXVANT_WINE NAMES wine wine64)
if(QXVANT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QXVANT_WINE})
endif()

# Header-only libraries (nlohmann JSON, CLI11) serve the target as they are.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-packages/nlohmann_json)
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-packages/CLI11)
