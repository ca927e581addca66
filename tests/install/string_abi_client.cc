// The smallest user of the exported classes, with nothing in it that names
// std::string: built with the module's string layout it links and runs;
// built with the other one it must fail to link (see qxvant/string_abi.h).
#include "qxvant/vant_asynch_msg_mng.h"

int main() {
  Qx3DViewAPI::DataBinExtention request;
  Qx3DViewAPI::DataBinExtention answer;
  // A request without an addressed record is refused: false, 0 here.
  return QxVantAppAsynchCMDManager::CVantAsynchMsgMng::GetInstance().ReceiveMsgDispatch(request, answer) ? 1 : 0;
}
