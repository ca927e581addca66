// A reference host with the plug-in (this test program's static copy)
// attached, bound (code 3) and with its pipe listeners entered (code 1), and
// the few records the dispatcher tests build.
#ifndef QXVANT_TESTS_MESSAGING_APP_LISTENER_FIXTURE_H_
#define QXVANT_TESTS_MESSAGING_APP_LISTENER_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system_texts.h"
#include "qxvant/codec/data_block_file.h"
#include "module/module.h"
#include "host/reference_host.h"
#include "label/pipe_label_mng.h"
#include "pipe/pipe_data_store.h"
#include "qxvant/entry.h"
#include "qxvant/ogre_app_tools.h"

namespace QxVantAppAsynchCMDManager {

class AppListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    QxVant::APP::SetMouseSelectedModel(nullptr);
    ASSERT_TRUE(host_.AttachPlugin({&QxVantAPPEntryPoint, &QxVantAPPSetPlatformHooks}));
    ASSERT_TRUE(host_.CallEntry(3));
    ASSERT_TRUE(host_.CallEntry(1));
  }
  void TearDown() override {
    host_.DetachPlugin();
    QxVant::APP::SetMouseSelectedModel(nullptr);
    qxvant::Module::Reset();
  }

  // An application event to every registered listener; the listeners' answer.
  bool Event(uint32_t code, void* data = nullptr) { return host_.Messages().DeliverEvent(code, data).result; }

  // Binds the plug-in again with only some of the host's interfaces.
  void Rebind(const vanthost::InterfaceSelection& selection) {
    host_.SetInterfaces(selection);
    ASSERT_TRUE(host_.CallEntry(3));
  }

  static CPipeLabelMng& Labels() { return CPipeLabelMng::GetInstance(); }
  static CPipeDataStore& Store() { return *GetPipeDataStore(); }

  static std::vector<uint8_t> StringBlock(const std::string& text) {
    datablock::CDataBlockFile out;
    out.WriteString(text);
    return out.TakeBytes();
  }

  // A pipe model named `name` whose handle is `handle`; with `path`, its
  // extension record carries the pipe caption and a two-point path.
  static Qx3DViewAPI::EntityInfo PipeModel(const std::string& name, const std::string& handle, bool path) {
    Qx3DViewAPI::EntityInfo model;
    model.name = name;
    model.customData.caption = path ? texts::kPipeExtensionData : "other";
    Qx3DViewAPI::DataBinExtention handle_child;
    handle_child.caption = texts::kPipeHandle;
    handle_child.blocks.push_back(StringBlock(handle));
    model.customData.children.push_back(handle_child);
    if (path) {
      model.customData.children.emplace_back();
      Qx3DViewAPI::DataBinExtention path_child;
      path_child.caption = texts::kPipePath;
      datablock::CDataBlockFile out;
      out.WriteDouble(0);
      out.WriteInt32(2);
      for (double v : {0.0, 0.0, 0.0, 10.0, 0.0, 0.0}) out.WriteDouble(v);
      path_child.blocks.push_back(out.TakeBytes());
      model.customData.children.push_back(path_child);
    }
    return model;
  }

  vanthost::ReferenceHost host_;
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_TESTS_MESSAGING_APP_LISTENER_FIXTURE_H_
