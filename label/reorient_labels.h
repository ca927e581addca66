// Turning every shown label towards the viewer after the view settled.
#ifndef QXVANT_LABEL_REORIENT_LABELS_H_
#define QXVANT_LABEL_REORIENT_LABELS_H_

#include <vector>

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

bool ReorientLabels(CPipeLabelMng& manager, HostBlock host);
bool ReorientPipeLabels(CPipeLabelMng& manager, HostBlock host,
                        std::vector<LabelPlacement> placements);
bool ReorientPathLabels(HostBlock host, std::vector<PathLabelPlacement> placements);
bool ReorientPairLabels(HostBlock host, std::vector<PairLabelPlacement> placements);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_REORIENT_LABELS_H_
