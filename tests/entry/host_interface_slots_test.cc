// The places of the operations in the host's interfaces and in the exported
// listener bases. A host reaches an operation by its place in the interface,
// not by its name, so a virtual added, removed or moved breaks every host
// and every plug-in built against the old order.
//
// Slots are counted as the host counts them: the destructor is slot 0 and
// the operations follow in order. Read from the pointer to the member: in
// the Itanium C++ ABI (GCC and Clang, MinGW included) a pointer to a virtual
// function holds one plus its byte offset in the vtable, where the virtual
// destructor, declared first in each of these classes, takes two entries.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pipe/pipe_listeners.h"
#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/codec/data_block_ext.h"
#include "qxvant/codec/data_block_file.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_cmd.h"

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
constexpr bool kSlotsReadable = true;
#else
constexpr bool kSlotsReadable = false;  // another member pointer layout
#endif

// The slot of a virtual function; -1 when `member` is not virtual.
template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
  struct Raw {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  static_assert(sizeof(Member) == sizeof(Raw), "a pointer to a member function of a single-base class");
  Raw raw{};
  std::memcpy(&raw, &member, sizeof raw);
  if (raw.ptr % sizeof(void*) != 1) return -1;
  const auto entry = static_cast<std::ptrdiff_t>((raw.ptr - 1) / sizeof(void*));
  return entry - 1;  // the destructor's two entries are its one slot
}

struct Case {
  const char* operation;
  std::ptrdiff_t slot;
  std::ptrdiff_t expected;
};

#define QXVANT_SLOT(member, expected) Case{#member, SlotOf(&member), expected}

TEST(HostInterfaceSlots, EveryOperationSitsAtItsPlace) {
  if (!kSlotsReadable) GTEST_SKIP() << "member pointers of this compiler are not read here";
  using namespace QxVant::APP;
  const Case cases[] = {
      QXVANT_SLOT(IHostDocument::ReadCustomData, 2),
      QXVANT_SLOT(IHostDocument::WriteCustomData, 4),
      QXVANT_SLOT(IHostScene::GetOriginOffset, 1),
      QXVANT_SLOT(IHostScene::GetRootNode, 2),
      QXVANT_SLOT(IHostScene::FindEntityInfo, 3),
      QXVANT_SLOT(IHostScene::RegisterModelType, 4),
      QXVANT_SLOT(IHostScene::UnregisterModelType, 5),
      QXVANT_SLOT(IHostScene::IntersectEntity, 7),
      QXVANT_SLOT(IHostScene::RemoveModel, 10),
      QXVANT_SLOT(IHostModelNode::GetNodeEntities, 1),
      QXVANT_SLOT(IHostModelNode::GetEntities, 2),
      QXVANT_SLOT(IHostModelNode::GetChildNodes, 3),
      QXVANT_SLOT(IHostModelNode::GetName, 4),
      QXVANT_SLOT(IHostView::GetCamera, 1),
      QXVANT_SLOT(IHostView::SetCamera, 2),
      QXVANT_SLOT(IHostEntities::RenderTextImage, 1),
      QXVANT_SLOT(IHostEntities::CreateTexture, 2),
      QXVANT_SLOT(IHostEntities::CreateMaterial, 3),
      QXVANT_SLOT(IHostEntities::CreatePrimitiveEntity, 6),
      QXVANT_SLOT(IHostEntities::CreateMeshEntity, 7),
      QXVANT_SLOT(IHostEntities::CreateNamedEntity, 8),
      QXVANT_SLOT(IHostEntities::CreateCompanion, 10),
      QXVANT_SLOT(IHostEntities::HasCompanion, 12),
      QXVANT_SLOT(IHostEntities::SetEntityTransform, 13),
      QXVANT_SLOT(IHostEntities::DeleteEntity, 15),
      QXVANT_SLOT(IHostEntities::DeleteCompanion, 16),
      QXVANT_SLOT(IHostEntities::DeleteTexture, 17),
      QXVANT_SLOT(IHostEntities::DeleteMaterial, 18),
      QXVANT_SLOT(IHostEntities::SetEntityHidden, 20),
      QXVANT_SLOT(IHostMessageSystem::PostMessage, 1),
      QXVANT_SLOT(IHostMessageSystem::AddRegistration, 3),
      QXVANT_SLOT(IHostMessageSystem::RemoveRegistration, 4),
      QXVANT_SLOT(IHostModelData::GetModelName, 2),
      QXVANT_SLOT(IHostModelData::EncodeEntity, 11),
      QXVANT_SLOT(IHostModelData::DecodeEntity, 12),
      QXVANT_SLOT(System::IMessage::IListenerEvent::OnEvent, 1),
      QXVANT_SLOT(System::IMessage::IListenerEvent::OnIdle, 2),
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

TEST(HostInterfaceSlots, ListenerBasesKeepTheirSlots) {
  if (!kSlotsReadable) GTEST_SKIP() << "member pointers of this compiler are not read here";
  using namespace QxVantAppAsynchCMDManager;
  const Case cases[] = {
      QXVANT_SLOT(CVantAsynchEventListener::OnCustomData, 1),
      QXVANT_SLOT(CVantAsynchEventListener::OnNotify, 2),
      QXVANT_SLOT(CCADAsynchEventListener::OnCustomData, 1),
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
  // Non-virtual operations hold no slot.
  EXPECT_EQ(SlotOf(&CVantAsynchEventListener::GetEventId), -1);
  EXPECT_EQ(SlotOf(&CVantAsynchEventListener::SendCustomData), -1);
}

// The pipe command interface that other modules call through the factory,
// and the collision query listener with its fourth operation.
TEST(HostInterfaceSlots, PipeCommandAndQueryListenerKeepTheirSlots) {
  if (!kSlotsReadable) GTEST_SKIP() << "member pointers of this compiler are not read here";
  using namespace QxVantAppAsynchCMDManager;
  const Case cases[] = {
      QXVANT_SLOT(IVantCmd::GetCustomPipe, 1),
      QXVANT_SLOT(IVantCmd::IsCustomEntity, 2),
      QXVANT_SLOT(IVantCmd::GetCustomPrefix, 3),
      QXVANT_SLOT(IVantCmd::QueryInsection, 4),
      QXVANT_SLOT(CPipeQueryInsection::OnCustomData, 1),
      QXVANT_SLOT(CPipeQueryInsection::OnNotify, 2),
      QXVANT_SLOT(CPipeQueryInsection::OnQuery, 3),
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

// The stream's operations follow the memory file's destructor, each writer
// at k with its reader at k + 10; the record encodings follow the stream's.
TEST(HostInterfaceSlots, DataBlockStreamsKeepTheirSlots) {
  if (!kSlotsReadable) GTEST_SKIP() << "member pointers of this compiler are not read here";
  using datablock::CDataBlockExt;
  using datablock::CDataBlockFile;
  const Case cases[] = {
      QXVANT_SLOT(CDataBlockFile::Rewind, 1),
      QXVANT_SLOT(CDataBlockFile::GetDataLength, 2),
      QXVANT_SLOT(CDataBlockFile::WriteBytes, 3),
      QXVANT_SLOT(CDataBlockFile::WriteUInt32, 4),
      QXVANT_SLOT(CDataBlockFile::WriteInt32, 5),
      QXVANT_SLOT(CDataBlockFile::WriteUInt64, 6),
      QXVANT_SLOT(CDataBlockFile::WriteInt, 7),
      QXVANT_SLOT(CDataBlockFile::WriteString, 8),
      QXVANT_SLOT(CDataBlockFile::WriteFloat, 9),
      QXVANT_SLOT(CDataBlockFile::WriteDouble, 10),
      QXVANT_SLOT(CDataBlockFile::WriteBool, 11),
      QXVANT_SLOT(CDataBlockFile::WriteDword, 12),
      QXVANT_SLOT(CDataBlockFile::ReadBytes, 13),
      QXVANT_SLOT(CDataBlockFile::ReadUInt32, 14),
      QXVANT_SLOT(CDataBlockFile::ReadInt32, 15),
      QXVANT_SLOT(CDataBlockFile::ReadUInt64, 16),
      QXVANT_SLOT(CDataBlockFile::ReadInt, 17),
      QXVANT_SLOT(CDataBlockFile::ReadString, 18),
      QXVANT_SLOT(CDataBlockFile::ReadFloat, 19),
      QXVANT_SLOT(CDataBlockFile::ReadDouble, 20),
      QXVANT_SLOT(CDataBlockFile::ReadBool, 21),
      QXVANT_SLOT(CDataBlockFile::ReadDword, 22),
      QXVANT_SLOT(CDataBlockExt::WriteByte, 23),
      QXVANT_SLOT(CDataBlockExt::WriteStringList, 24),
      QXVANT_SLOT(CDataBlockExt::WriteDataBinExtention, 25),
      QXVANT_SLOT(CDataBlockExt::WriteTriangles, 26),
      QXVANT_SLOT(CDataBlockExt::WriteMesh, 27),
      QXVANT_SLOT(CDataBlockExt::WriteText, 28),
      QXVANT_SLOT(CDataBlockExt::WriteEntity, 29),
      QXVANT_SLOT(CDataBlockExt::ReadByte, 30),
      QXVANT_SLOT(CDataBlockExt::ReadStringList, 31),
      QXVANT_SLOT(CDataBlockExt::ReadDataBinExtention, 32),
      QXVANT_SLOT(CDataBlockExt::ReadTriangles, 33),
      QXVANT_SLOT(CDataBlockExt::ReadMesh, 34),
      QXVANT_SLOT(CDataBlockExt::ReadText, 35),
      QXVANT_SLOT(CDataBlockExt::ReadEntity, 36),
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

#undef QXVANT_SLOT

}  // namespace
