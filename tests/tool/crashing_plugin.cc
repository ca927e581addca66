// A plug-in build that crashes when the host hands over its block (code 3):
// what a broken build of an integrator's looks like to vanthost. Code 4 is
// answered, so the steps before the crash run. With QXVANT_TEST_HANG_MARKER
// set, code 1 makes that file and then hangs: a build that never returns.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "qxvant/entry.h"

extern "C" QXVANT_API bool QxVantAPPEntryPoint(EntryCommand* command) {
  if (command == nullptr) return false;
  if (command->code == 3) std::abort();  // a fault the sanitizers leave to the program
  const char* const marker = std::getenv("QXVANT_TEST_HANG_MARKER");
  if (command->code == 1 && marker != nullptr) {
    const int file = open(marker, O_WRONLY | O_CREAT, 0600);
    if (file >= 0) close(file);
    for (;;) pause();
  }
  if (command->code != 4 || command->argument == nullptr) return false;
  *static_cast<int32_t*>(command->argument) = 116;
  return true;
}
