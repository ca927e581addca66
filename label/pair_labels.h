// The dimension label between two picked pipes.
#ifndef QXVANT_LABEL_PAIR_LABELS_H_
#define QXVANT_LABEL_PAIR_LABELS_H_

#include "label/pipe_label_mng.h"

namespace QxVantAppAsynchCMDManager {

// Draws the dimension label of the one result in PairResults (its arrow
// between the two points, a head at each end, the text at the middle),
// appends its placement to PairLabelPlacements and its host objects to the
// PairLabel* lists, then turns it towards the viewer. Reads the settings
// TotalLength, LengthScale, WidthScale, ArrowTextDistance and TextHeight.
// True with nothing drawn for no result; false for more than one result, a
// value that is not finite (nothing is made) or a host failure (what was
// made stays recorded). Call on the host's delivering thread.
bool CreatePairLabels(CPipeLabelMng& manager, HostBlock host);

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_LABEL_PAIR_LABELS_H_
