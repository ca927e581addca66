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

#include "qxvant/export.h"

struct EntryCommand {
  int32_t code = 0;
  void* argument = nullptr;
};

extern "C" {

QXVANT_API bool QxVantAPPEntryPoint(EntryCommand* command);

// Replaces the millisecond tick count the plug-in reads (a simulation host's
// clock); null restores the system's real tick count.
typedef uint32_t (*QxVantTickSource)();
QXVANT_API void QxVantAPPSetTickSource(QxVantTickSource source);

}  // extern "C"

#endif  // QXVANT_ENTRY_H_
