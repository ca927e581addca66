// ReceiveMsgDispatch on arbitrary exchange trees, with the five pipe
// listeners registered and the module bound to the reference host. The
// bytes are two records, the request and the answer as the host hands them
// over. The answer's kind is always one the manager gives (or, for a
// notification nobody consumed, the one it came with); the send pool never
// holds more than 101 records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace QxVantAppAsynchCMDManager;
  const std::vector<uint8_t> block(data, data + size);
  datablock::CDataBlockExt in;
  in.AttachBlock(block);
  Qx3DViewAPI::DataBinExtention request;
  Qx3DViewAPI::DataBinExtention answer;
  if (!in.ReadDataBinExtention(request)) return 0;
  in.ReadDataBinExtention(answer);
  const QxVant::ID came_with = answer.id;

  fuzz::PluginHost plugin;
  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  const bool result = manager.ReceiveMsgDispatch(request, answer);
  if (!result) {
    FUZZ_CHECK(answer.id == ID_REPLY_INVALID);
  } else if (request.id == ID_REQ_QUERY) {
    FUZZ_CHECK(answer.id == ID_REPLY_DATA || answer.id == ID_REPLY_DONE);
  } else if (request.id == ID_REQ_NOTIFY) {
    FUZZ_CHECK(answer.id == ID_REPLY_DONE || answer.id == came_with);
  } else {
    FUZZ_CHECK(request.id == ID_REQ_CUSTOM_DATA);
    FUZZ_CHECK(answer.id == ID_REPLY_HANDLED || answer.id == ID_REPLY_UNHANDLED);
    FUZZ_CHECK(answer.children.size() == 1 && answer.children[0].children.size() == 1);
  }
  // Whatever the listeners queued, a query takes it, and the pool's bound held.
  Qx3DViewAPI::DataBinExtention query;
  query.id = ID_REQ_QUERY;
  Qx3DViewAPI::DataBinExtention drained;
  FUZZ_CHECK(manager.ReceiveMsgDispatch(query, drained));
  FUZZ_CHECK(drained.children.size() <= 101);
  return 0;
}
