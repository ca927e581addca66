// EntryCommand: the record whose address the host passes to the entry
// function of each of its plug-ins. A further plug-in includes this (not
// entry.h, which declares the module's own entry function as imported) and
// exports its own bool QxVantAPPEntryPoint(EntryCommand*) with C linkage.
#ifndef QXVANT_ENTRY_COMMAND_H_
#define QXVANT_ENTRY_COMMAND_H_

#include <cstdint>

struct EntryCommand {
  int32_t code = 0;
  void* argument = nullptr;  // code 3: the host block; code 4: an int32_t to fill
};

#endif  // QXVANT_ENTRY_COMMAND_H_
