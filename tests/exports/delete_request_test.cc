// A delete request whose key list another program wrote byte by byte, handed
// to the shared library's 3D-side manager with no host bound: the delete
// listener reads the list the way it was written and answers for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qxvant/data_bin_extention.h"
#include "qxvant/entry.h"
#include "qxvant/message_ids.h"
#include "qxvant/vant_asynch_msg_mng.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using Record = Qx3DViewAPI::DataBinExtention;

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The request envelope as the CAD side builds it, addressed to the delete
// listener, the payload carrying `blocks`.
Record DeleteRequest(const std::vector<std::string>& blocks) {
  Record payload;
  for (const std::string& hex : blocks) payload.blocks.push_back(Bytes(hex));
  Record addressed;
  addressed.id = M::ID_PIPE_DEL_ENTITY;
  addressed.children.push_back(payload);
  Record request;
  request.id = M::ID_REQ_CUSTOM_DATA;
  request.caption = request.type = "AppCustomDataCommunication";
  request.number = 100;
  request.children.push_back(addressed);
  return request;
}

struct Case {
  const char* what;
  std::vector<std::string> blocks;
  bool handled;
};

TEST(DeleteRequestThroughTheLibrary, ReadsTheKeyListAsWritten) {
  EntryCommand command;
  command.code = 1;  // the five pipe listeners enter the registry
  ASSERT_TRUE(QxVantAPPEntryPoint(&command));
  const Case cases[] = {
      {"the keys 7 and 管 (GBK B9 DC)", {"02000000" "00020000003700" "0003000000b9dc00"}, true},
      {"no keys, then a stray byte", {"00000000ff"}, true},
      {"only the first block is read", {"00000000", "ff"}, true},
      {"no block: nothing to delete", {}, true},
      {"the second key cut short", {"02000000" "00020000003700" "000300"}, false},
      {"shorter than a count", {"000000"}, false},
      {"a negative count", {"ffffffff"}, false},
      {"a count far beyond the block", {"ffffff7f" "00020000003700"}, false},
  };
  M::CVantAsynchMsgMng& manager = M::CVantAsynchMsgMng::GetInstance();
  for (const Case& c : cases) {
    Record answer;
    manager.ReceiveMsgDispatch(DeleteRequest(c.blocks), answer);
    EXPECT_EQ(answer.id, c.handled ? M::ID_REPLY_HANDLED : M::ID_REPLY_UNHANDLED) << c.what;
  }
  EXPECT_TRUE(manager.ClearListener());
}

}  // namespace
