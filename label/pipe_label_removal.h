// Taking pipe labels away: a label belongs to the entity it was collected
// from, so when that pipe is deleted (or the pipe store forgets it) its text,
// arrow pieces, materials, texture and companions leave the host and the
// manager's lists, together with its placement and its near copy.
//
// Runs on the host's event thread, like all label work.
#ifndef QXVANT_LABEL_PIPE_LABEL_REMOVAL_H_
#define QXVANT_LABEL_PIPE_LABEL_REMOVAL_H_

#include <cstddef>
#include <set>
#include <string>

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

// Deletes the host objects of the labels PipeLabels[first, last) and every
// trace of them in the manager, but leaves the records themselves.
void DeletePipeLabelObjects(CPipeLabelMng& manager, HostBlock host, std::size_t first, std::size_t last);

// Removes every label collected from an entity whose pipe key is in `keys`;
// answers how many.
std::size_t RemovePipeLabels(CPipeLabelMng& manager, HostBlock host, const std::set<std::string>& keys);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PIPE_LABEL_REMOVAL_H_
