// The dimension label between two picked pipes.
#ifndef QXVANT_LABEL_PAIR_LABELS_H_
#define QXVANT_LABEL_PAIR_LABELS_H_

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

bool CreatePairLabels(CPipeLabelMng& manager, HostBlock host);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PAIR_LABELS_H_
