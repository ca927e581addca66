// A 3D-side listener of another plug-in and a CAD-side request built with the
// codec, both against the installed package: the request of the codec's
// usage example reaches the listener, which reads it with the codec and
// queues a record that a query then hands over. Prints "client: ok", or what
// went wrong and exits with 1.
#include <cstdio>
#include <string>
#include <vector>

#include "qxvant/codec/codec.h"
#include "qxvant/error_texts.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_msg_mng.h"

using namespace QxVantAppAsynchCMDManager;
using Qx3DViewAPI::DataBinExtention;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::printf("client: %s\n", what);
    ++failures;
  }
}

// Answers the pipe keys of the pipes it is sent and tells the CAD side it
// saw them.
class PipeKeyListener : public CVantAsynchEventListener {
 public:
  PipeKeyListener() : CVantAsynchEventListener(ID_PIPE_ADD_ENTITY) {}

  bool OnCustomData(const DataBinExtention& input, DataBinExtention& output) override {
    if (input.blocks.empty()) return false;
    datablock::CDataBlockExt stream;
    stream.AttachBlock(input.blocks[0]);
    Qx3DViewAPI::EntityInfo pipes;
    if (!stream.ReadEntity(pipes)) return false;
    for (const Qx3DViewAPI::EntityInfo& pipe : pipes.children) {
      std::string key;
      if (GetPipeKey(pipe.name, key)) output.caption += key + ";";
    }
    DataBinExtention seen;
    seen.caption = "seen";
    std::string error;
    return SendCustomData(seen, error);
  }
  bool OnNotify(const DataBinExtention& /*input*/) override { return true; }
};

// The codec's usage example, as written there.
DataBinExtention AddPipesRequest() {
  Qx3DViewAPI::EntityInfo pipes;
  Qx3DViewAPI::EntityInfo pipe;
  pipe.name = "A_B_7";
  pipes.children.push_back(pipe);

  datablock::CDataBlockExt stream;
  stream.WriteEntity(pipes);
  DataBinExtention payload;
  payload.blocks.push_back(stream.TakeBytes());

  DataBinExtention addressed;
  addressed.id = ID_PIPE_ADD_ENTITY;
  addressed.children.push_back(payload);
  DataBinExtention request;
  request.id = ID_REQ_CUSTOM_DATA;
  request.caption = request.type = "AppCustomDataCommunication";
  request.number = 100;
  request.children.push_back(addressed);
  return request;
}

}  // namespace

int main() {
  auto& manager = CVantAsynchMsgMng::GetInstance();
  PipeKeyListener listener;
  Check(manager.AddListener(&listener), "AddListener refused the listener");

  DataBinExtention answer;
  Check(manager.ReceiveMsgDispatch(AddPipesRequest(), answer), "the add-pipes request was refused");
  Check(answer.id == ID_REPLY_HANDLED, "the add-pipes request was not handled");
  Check(answer.children.size() == 1 && answer.children[0].children.size() == 1 &&
            answer.children[0].children[0].caption == "7;",
        "the listener's answer did not name the pipe key 7");

  DataBinExtention query;
  query.id = ID_REQ_QUERY;
  DataBinExtention queued;
  Check(manager.ReceiveMsgDispatch(query, queued), "the query was refused");
  Check(queued.id == ID_REPLY_DATA && queued.children.size() == 1 && queued.children[0].id == ID_PIPE_ADD_ENTITY &&
            queued.children[0].children.size() == 1 && queued.children[0].children[0].caption == "seen",
        "the query did not hand over the queued record");
  Check(manager.RemoveListener(&listener), "RemoveListener failed");

  Check(QxVant::IdFromText(QxVant::IdToText(ID_PIPE_SET_CAMERA)) == ID_PIPE_SET_CAMERA,
        "an ID does not survive its text form");
  Check(QxVant::IdFromText("not an id").IsNull(), "a text that is not an ID gave an ID");

  std::vector<uint8_t> camera;
  Check(datablock::EncodeCamera({{0, -50, 20}, {0, 0, 0}}, camera) && camera.size() == 48,
        "the camera block is not six doubles");
  Check(std::string(kSendPoolFullTextUtf8) == "超出最大消息数量限制!", "the error texts are not public");

  if (failures != 0) return 1;
  std::printf("client: ok\n");
  return 0;
}
