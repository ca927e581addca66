// Turning every shown label towards the viewer after the view settled.
#ifndef QXVANT_LABEL_REORIENT_LABELS_H_
#define QXVANT_LABEL_REORIENT_LABELS_H_

#include <vector>

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

// Each function sets the transforms of shown label objects through
// host.Entities() from the host camera (without a camera a label keeps
// what it has) and changes no field of the manager. Each returns true.
// Call on the host's delivering thread.

// Turns the families that are shown: pipe labels when ShowPipeLabel, path
// arrows when PathArrowsShown, the pair label when PairLabelsShown.
bool ReorientLabels(CPipeLabelMng& manager, HostBlock host);
// Turns the pipe labels of `placements` that are near the eye (in
// NearPipeLabels by name): text and arrow pieces.
bool ReorientPipeLabels(CPipeLabelMng& manager, HostBlock host,
                        const std::vector<LabelPlacement>& placements);
// Turns every mark and arrow of each path by one turn, that of its last
// arrow.
bool ReorientPathLabels(HostBlock host, const std::vector<PathLabelPlacement>& placements);
// Turns each pair label about its line, text and heads together.
bool ReorientPairLabels(HostBlock host, const std::vector<PairLabelPlacement>& placements);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_REORIENT_LABELS_H_
