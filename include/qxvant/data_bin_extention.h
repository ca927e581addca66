// DataBinExtention: the message record of the custom-data channel.
//
// A value type: copying copies every field, the lists deeply. The 3D side uses
// it as Qx3DViewAPI::DataBinExtention, the CAD side as
// QxModel3DView::DataBinExtention; both name the same record.
#ifndef QXVANT_DATA_BIN_EXTENTION_H_
#define QXVANT_DATA_BIN_EXTENTION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/id.h"

namespace Qx3DViewAPI {

struct DataBinExtention {
  QxVant::ID id;                            // kind, address or identity
  std::string caption;                      // multibyte text (code page)
  std::string type;                         // multibyte text (code page)
  int32_t number = 0;
  std::vector<std::vector<uint8_t>> blocks; // data blocks
  std::vector<DataBinExtention> children;
};

}  // namespace Qx3DViewAPI

namespace QxModel3DView {
using DataBinExtention = Qx3DViewAPI::DataBinExtention;
}  // namespace QxModel3DView

#endif  // QXVANT_DATA_BIN_EXTENTION_H_
