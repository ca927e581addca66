// A plug-in build with nothing but the entry function: what an integrator's
// own build may look like. It answers code 4 and nothing else.
#include <cstdint>

#include "qxvant/entry.h"

extern "C" QXVANT_API bool QxVantAPPEntryPoint(EntryCommand* command) {
  if (command == nullptr || command->code != 4 || command->argument == nullptr) return false;
  *static_cast<int32_t*>(command->argument) = 116;
  return true;
}
