// Empties the label manager's identifier lists of every label family and its
// placements, so that tests can meet a fresh host with the same manager: a
// module reset (settings file, load-time objects) costs more than a random
// case should, above all under wine. The label records stay.
#ifndef QXVANT_TESTS_LABEL_FORGET_LABEL_OBJECTS_H_
#define QXVANT_TESTS_LABEL_FORGET_LABEL_OBJECTS_H_

#include "label/pipe_label_mng.h"

namespace label_test {

inline void ForgetLabelObjects(QxVantAppAsynchCMDManager::CPipeLabelMng& m) {
  for (auto* list : {&m.PipeLabelEntities, &m.PipeLabelMaterials, &m.PipeLabelTextures, &m.PipeLabelCompanions,
                     &m.PathLabelEntities, &m.PathLabelMaterials, &m.PathLabelTextures, &m.PathLabelCompanions,
                     &m.PairLabelEntities, &m.PairLabelMaterials, &m.PairLabelTextures, &m.PairLabelCompanions}) {
    list->clear();
  }
  m.PipeLabelPlacements.clear();
  m.PathLabelPlacements.clear();
  m.PairLabelPlacements.clear();
}

}  // namespace label_test

#endif  // QXVANT_TESTS_LABEL_FORGET_LABEL_OBJECTS_H_
