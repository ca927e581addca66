// The plug-in's entry function, called by the host with a command code.
//
//   code 1: register the five pipe listeners with the 3D-side registry
//   code 2: remove the application listeners' registrations from the host
//   code 3: take over the host block (argument: HostBlock*) and register the
//           application listeners; false when the argument is null
//   code 4: store 116 into the int32_t the argument points to
//
// Called on the host's delivering thread.
#ifndef QXVANT_ENTRY_H_
#define QXVANT_ENTRY_H_

#include <cstdint>

#include "qxvant/entry_command.h"
#include "qxvant/export.h"

extern "C" {

QXVANT_API bool QxVantAPPEntryPoint(EntryCommand* command);

// What a simulation host substitutes for the system: the millisecond tick
// count and the client size of the host's main window (false: no window).
// A null member keeps (or restores) the system's own source.
struct QxVantPlatformHooks {
  uint32_t (*tickCount)();
  bool (*mainWindowClientSize)(int32_t* width, int32_t* height);
};
QXVANT_API void QxVantAPPSetPlatformHooks(const QxVantPlatformHooks* hooks);

}  // extern "C"

#endif  // QXVANT_ENTRY_H_
