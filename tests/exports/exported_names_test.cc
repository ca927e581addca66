// The module as another plug-in or the CAD program builds against it: only
// the public headers, linked with the shared library itself (on Windows its
// import library, every name declared dllimport), never with the plug-in's
// objects. A name missing from the export table fails the link; a name, a
// namespace, a parameter list, a const, a static or a return type that moved
// fails the compile; the calls show each export reaches the module's code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "qxvant/cad_asynch_event_listener.h"
#include "qxvant/cad_asynch_event_mng.h"
#include "qxvant/data_bin_extention.h"
#include "qxvant/entry.h"
#include "qxvant/error_texts.h"
#include "qxvant/event_mng_template.h"
#include "qxvant/ge_types.h"
#include "qxvant/host_interfaces.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"
#include "qxvant/ogre_app_tools.h"
#include "qxvant/vant_asynch_event_listener.h"
#include "qxvant/vant_asynch_event_tools.h"
#include "qxvant/vant_asynch_msg_mng.h"
#include "qxvant/vant_cmd.h"

namespace {

namespace M = QxVantAppAsynchCMDManager;
using M::CCADAsynchEventListener;
using M::CCADAsynchEventMng;
using M::CEventMngTemplate;
using M::CVantAsynchEventListener;
using M::CVantAsynchEventTools;
using M::CVantAsynchMsgMng;
using QxVant::ID;
using Record = Qx3DViewAPI::DataBinExtention;
using CadRecord = QxModel3DView::DataBinExtention;
using Point = Qx3DViewAPI::AcGePoint3d;
using Vector = Qx3DViewAPI::AcGeVector3d;
using Matrix = Qx3DViewAPI::AcGeMatrix3d;

// Compares types exactly, with no conversion: a dropped const, a reference turned into a value or
// a static function turned into a member makes it false. Taking &Name inside decltype also needs
// the name to have one meaning, so an added overload stops the compile too.
template <typename A, typename B>
constexpr bool kSame = std::is_same<A, B>::value;

// ---- The entry function: plain C, the host's default calling convention.
static_assert(kSame<decltype(&QxVantAPPEntryPoint), bool (*)(EntryCommand*)>, "entry");
// decltype names the field without an object and gives its declared type, so a change of width or
// signedness shows here even where assignments would still convert silently.
static_assert(kSame<decltype(EntryCommand::code), int32_t>, "EntryCommand::code");
static_assert(kSame<decltype(EntryCommand::argument), void*>, "EntryCommand::argument");

// ---- The host block: eleven pointer-sized entries, known by both names.
static_assert(kSame<QxVant::APP::HostContext, QxVant::APP::HostBlock>, "HostContext");
// Measures the total size, 88 bytes with 8-byte pointers and 44 with 4-byte ones. An added or
// dropped entry shows here; two entries that change places do not.
static_assert(sizeof(QxVant::APP::HostContext) == 11 * sizeof(void*), "eleven entries");

// ---- Identifiers and the record.
static_assert(sizeof(ID) == 16, "ID");
static_assert(kSame<decltype(&QxVant::IdFromText), ID (*)(const std::string&)>, "IdFromText");
static_assert(kSame<decltype(&QxVant::NewId), ID (*)()>, "NewId");
static_assert(kSame<decltype(&QxVant::IdToText), std::string (*)(const ID&)>, "IdToText");
// Because both names are one type, a record filled on one side passes to the other without
// conversion, and the checks below may use Record and CadRecord interchangeably.
static_assert(kSame<Record, CadRecord>, "one record under both namespaces");
// A record holds further records by value in children, so a message is a tree. The tests below
// rely on this to nest an address and a payload.
static_assert(kSame<decltype(Record::id), ID> && kSame<decltype(Record::caption), std::string> &&
                  kSame<decltype(Record::type), std::string> && kSame<decltype(Record::number), int32_t> &&
                  kSame<decltype(Record::children), std::vector<Record>>,
              "DataBinExtention fields");

// ---- The registry template, both instantiations.
template <typename T>
constexpr bool RegistryHasItsOperations() {
  using R = CEventMngTemplate<T>;
  // The class named in a pointer to member is the one that declares the function. If AddListener
  // moved to a base of the registry, the type would name that base and the check would fail.
  static_assert(kSame<decltype(&R::AddListener), bool (R::*)(T*)>, "AddListener");
  static_assert(kSame<decltype(&R::RemoveListener), bool (R::*)(T*)>, "RemoveListener");
  static_assert(kSame<decltype(&R::ClearListener), bool (R::*)()>, "ClearListener");
  static_assert(kSame<decltype(&R::PauseListener), bool (R::*)(bool, T*)>, "PauseListener");
  // The traits look from outside the class, so a copy operation that became protected or deleted
  // counts as absent.
  static_assert(std::is_default_constructible<R>::value && std::is_copy_constructible<R>::value &&
                    std::is_copy_assignable<R>::value,
                "constructor, copy, assignment");
  // The value only lets the call stand inside a static_assert; the checks themselves run when the
  // template is instantiated.
  return true;
}
static_assert(RegistryHasItsOperations<CVantAsynchEventListener>(), "3D-side registry");
static_assert(RegistryHasItsOperations<CCADAsynchEventListener>(), "CAD-side registry");

// ---- The listener bases.
template <typename L>
constexpr bool ListenerBaseHasItsOperations() {
  // Copy construction cannot be asserted here: the trait is false for an abstract class whatever
  // its constructors are. The 3D-side test covers it by copying a concrete listener.
  static_assert(std::is_abstract<L>::value && std::has_virtual_destructor<L>::value, "abstract, virtual destructor");
  // The id comes back as a reference into the listener, not as a copy, and can be read from a
  // const listener.
  static_assert(kSame<decltype(&L::GetEventId), const ID& (L::*)() const>, "GetEventId");
  static_assert(kSame<decltype(&L::SetEventId), void (L::*)(const ID&)>, "SetEventId");
  static_assert(std::is_copy_assignable<L>::value, "assignment");
  return true;
}
static_assert(ListenerBaseHasItsOperations<CVantAsynchEventListener>(), "3D-side listener");
static_assert(ListenerBaseHasItsOperations<CCADAsynchEventListener>(), "CAD-side listener");
static_assert(kSame<decltype(&CVantAsynchEventListener::OnCustomData),
                    bool (CVantAsynchEventListener::*)(const Record&, Record&)>,
              "3D OnCustomData");
static_assert(kSame<decltype(&CVantAsynchEventListener::OnNotify), bool (CVantAsynchEventListener::*)(const Record&)>,
              "OnNotify");
static_assert(kSame<decltype(&CVantAsynchEventListener::SendCustomData),
                    bool (CVantAsynchEventListener::*)(const Record&, std::string&)>,
              "listener SendCustomData");
static_assert(kSame<decltype(&CCADAsynchEventListener::OnCustomData),
                    bool (CCADAsynchEventListener::*)(const CadRecord&, CadRecord&)>,
              "CAD OnCustomData");

// ---- The 3D-side manager; PeekVantMessage and the constructor are not public.
static_assert(std::is_base_of<CEventMngTemplate<CVantAsynchEventListener>, CVantAsynchMsgMng>::value, "base");
// The trait is false for a protected or private constructor, which keeps other plug-ins to
// GetInstance.
static_assert(!std::is_default_constructible<CVantAsynchMsgMng>::value, "no public constructor");
static_assert(std::is_copy_constructible<CVantAsynchMsgMng>::value && std::is_copy_assignable<CVantAsynchMsgMng>::value,
              "copy and assignment");
// A plain function pointer type, not a pointer to member, proves that the function is static and
// callable without an object.
static_assert(kSame<decltype(&CVantAsynchMsgMng::GetInstance), CVantAsynchMsgMng& (*)()>, "GetInstance");
static_assert(kSame<decltype(&CVantAsynchMsgMng::GetSendPoolMaxSize), int (*)()>, "GetSendPoolMaxSize");
static_assert(kSame<decltype(&CVantAsynchMsgMng::SendCustomData),
                    bool (CVantAsynchMsgMng::*)(const ID&, const Record&, std::string&)>,
              "SendCustomData");
static_assert(kSame<decltype(&CVantAsynchMsgMng::IsCustomDataSent), bool (CVantAsynchMsgMng::*)(const ID&)>,
              "IsCustomDataSent");
static_assert(kSame<decltype(&CVantAsynchMsgMng::RemoveCustomDataInPool), bool (CVantAsynchMsgMng::*)(const ID&)>,
              "RemoveCustomDataInPool");
static_assert(kSame<decltype(&CVantAsynchMsgMng::ReceiveMsgDispatch),
                    bool (CVantAsynchMsgMng::*)(const Record&, Record&)>,
              "ReceiveMsgDispatch");

// Never instantiated. The using-declaration makes a protected member nameable from outside, while
// the pointer taken through it still has the base class's type. That lets the test below apply it
// to the manager returned by GetInstance, which is no MsgMngProbe.
class MsgMngProbe : public CVantAsynchMsgMng {
 public:
  using CVantAsynchMsgMng::PeekVantMessage;
};
static_assert(kSame<decltype(&MsgMngProbe::PeekVantMessage), bool (CVantAsynchMsgMng::*)(Record&)>,
              "PeekVantMessage");

// ---- The CAD-side manager; its constructor, destructor, transport,
// dispatch, thread procedure and step are not public.
static_assert(std::is_base_of<CEventMngTemplate<CCADAsynchEventListener>, CCADAsynchEventMng>::value, "base");
// A destructor that is not public keeps callers from deleting the instance they get by reference.
static_assert(!std::is_default_constructible<CCADAsynchEventMng>::value && !std::is_destructible<CCADAsynchEventMng>::value,
              "no public constructor or destructor");
static_assert(kSame<decltype(&CCADAsynchEventMng::GetInstance), CCADAsynchEventMng& (*)()>, "GetInstance");
static_assert(kSame<decltype(&CCADAsynchEventMng::StartGetVantMessageLoop), bool (CCADAsynchEventMng::*)()>, "Start");
static_assert(kSame<decltype(&CCADAsynchEventMng::StopGetVantMessageLoop), bool (CCADAsynchEventMng::*)()>, "Stop");
static_assert(kSame<decltype(&CCADAsynchEventMng::SendCustomData),
                    bool (CCADAsynchEventMng::*)(const ID&, const CadRecord&, CadRecord&, std::string&)>,
              "SendCustomData");

// Serves like MsgMngProbe: no object is made. The two static members can be called straight
// through this class, while the other two need a pointer to member applied to the real manager.
class CadMngProbe : public CCADAsynchEventMng {
 public:
  using CCADAsynchEventMng::GetQueryStepOfMiliSecond;
  using CCADAsynchEventMng::QueryCallbackMessage;
  using CCADAsynchEventMng::ReceiveMsgDispatch;
  using CCADAsynchEventMng::SendDataBy3DControl;
};
static_assert(kSame<decltype(&CadMngProbe::SendDataBy3DControl),
                    bool (CCADAsynchEventMng::*)(const CadRecord&, CadRecord&, int32_t)>,
              "SendDataBy3DControl");
static_assert(kSame<decltype(&CadMngProbe::ReceiveMsgDispatch),
                    bool (CCADAsynchEventMng::*)(const CadRecord&, CadRecord&)>,
              "ReceiveMsgDispatch");
static_assert(kSame<decltype(&CadMngProbe::QueryCallbackMessage), uint32_t (*)(void*)>, "QueryCallbackMessage");
static_assert(kSame<decltype(&CadMngProbe::GetQueryStepOfMiliSecond), uint32_t (*)()>, "GetQueryStepOfMiliSecond");

// ---- The pipe command and its factories.
static_assert(kSame<decltype(&GetAsynchPipeBaseVantCmd), bool (*)(M::IVantCmd*&)>, "GetAsynchPipeBaseVantCmd");
static_assert(kSame<decltype(&GetAsynchPipeBaseCADCmd), bool (*)(M::ICADCmd*&)>, "GetAsynchPipeBaseCADCmd");
static_assert(kSame<decltype(&M::GetAsynchPipeBaseVantCmd), bool (*)(M::IVantCmd*&)>, "namespace factory");
static_assert(kSame<decltype(&M::GetAsynchPipeBaseCADCmd), bool (*)(M::ICADCmd*&)>, "namespace factory");
// Default arguments are no part of a function's type, so adding, changing or removing one goes
// unnoticed by these checks.
static_assert(kSame<decltype(&M::IVantCmd::GetCustomPipe),
                    bool (M::IVantCmd::*)(const std::string&, Qx3DViewAPI::EntityInfo&, int)>,
              "GetCustomPipe");
static_assert(kSame<decltype(&M::IVantCmd::IsCustomEntity), bool (M::IVantCmd::*)(const std::string&)>,
              "IsCustomEntity");
static_assert(kSame<decltype(&M::IVantCmd::GetCustomPrefix), std::string (M::IVantCmd::*)()>, "GetCustomPrefix");
static_assert(kSame<decltype(&M::IVantCmd::QueryInsection),
                    bool (M::IVantCmd::*)(const std::string&, const std::string&, double*, double*, std::string&, int)>,
              "QueryInsection");
static_assert(std::is_abstract<M::IVantCmd>::value && std::has_virtual_destructor<M::IVantCmd>::value &&
                  std::has_virtual_destructor<M::ICADCmd>::value,
              "command interfaces");

// ---- The label geometry tools: static, every argument as named.
static_assert(kSame<decltype(&CVantAsynchEventTools::GetTextDirection),
                    bool (*)(const Point&, const Vector&, const Vector&, bool&, bool&)>,
              "GetTextDirection");
// This type is the same as that of the orthogonal variant below, so the checks cannot tell the two
// functions apart if they change places.
static_assert(kSame<decltype(&CVantAsynchEventTools::GetAxisLabelRotateAngle),
                    bool (*)(const Point&, const Vector&, const Vector&, double&, bool&, bool&)>,
              "GetAxisLabelRotateAngle");
static_assert(kSame<decltype(&CVantAsynchEventTools::GetAxisLabelOrthogonalRotateAngle),
                    bool (*)(const Point&, const Vector&, const Vector&, double&, bool&, bool&)>,
              "GetAxisLabelOrthogonalRotateAngle");
static_assert(kSame<decltype(&CVantAsynchEventTools::GetRotateAngleMatrix),
                    bool (*)(double, const Vector&, const Point&, Matrix&)>,
              "GetRotateAngleMatrix");
static_assert(kSame<decltype(&CVantAsynchEventTools::GetRotateAngleMatrixEx),
                    bool (*)(double, const Vector&, const Point&, bool, bool, const Vector&, const Point&, Matrix&)>,
              "GetRotateAngleMatrixEx");
static_assert(kSame<decltype(&CVantAsynchEventTools::GetTransMatrixPoint),
                    bool (*)(const Point&, const Matrix&, Point&)>,
              "GetTransMatrixPoint");
static_assert(kSame<decltype(&CVantAsynchEventTools::GetScreenAxes), bool (*)(const Point&, Vector&, Vector&)>,
              "GetScreenAxes");
static_assert(kSame<decltype(&CVantAsynchEventTools::SnapToQuarterTurn), double (*)(double)>, "SnapToQuarterTurn");

// ---- The tools library's box selection, as the module exports it.
static_assert(kSame<decltype(&OgreAppTools::CBoxSelect::GetFirstPoint), Point (OgreAppTools::CBoxSelect::*)() const>,
              "GetFirstPoint");
// Assignment may be overloaded for copy and move, so the cast picks the copy form. It is also the
// real check: without an exact match the cast itself does not compile.
static_assert(kSame<decltype(static_cast<OgreAppTools::CBoxSelect& (OgreAppTools::CBoxSelect::*)(
                                 const OgreAppTools::CBoxSelect&)>(&OgreAppTools::CBoxSelect::operator=)),
                    OgreAppTools::CBoxSelect& (OgreAppTools::CBoxSelect::*)(const OgreAppTools::CBoxSelect&)>,
              "CBoxSelect assignment");

// The module's export of `name`, found by name as a host finds it.
void* ModuleExport(const char* name) {
#if defined(_WIN32)
  // Finds the library already loaded by the import and adds no reference to it, so there is
  // nothing to free afterwards.
  HMODULE module = GetModuleHandleA("QxVantAppAsynchCMDManager.dll");
  // A module that is not loaded looks to the caller like a missing name; both give null.
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
#else
  // Searches the program and its globally visible libraries in load order, not one library alone.
  return dlsym(RTLD_DEFAULT, name);
#endif
}

TEST(ExportedNames, TheEntryFunctionIsExportedUnderItsPlainName) {
  ASSERT_NE(&QxVantAPPEntryPoint, nullptr);  // binds the import
  void* found = ModuleExport("QxVantAPPEntryPoint");
  // Must come before the checks that expect null: if the lookup itself failed, they would all pass
  // without proving anything. It also keeps a null address from being called below.
  ASSERT_NE(found, nullptr);
  // No decorated (stdcall) forms beside it.
  for (const char* decorated : {"QxVantAPPEntryPoint@4", "_QxVantAPPEntryPoint@4", "QxVantAPPEntryPoint@8",
                                "_QxVantAPPEntryPoint"}) {
    // In stdcall decoration the number after @ is the size of the arguments in bytes: 4 for one
    // 32-bit pointer, 8 for two.
    EXPECT_EQ(ModuleExport(decorated), nullptr) << decorated;
  }
  // Called as a host calls it, through the address found by name.
  bool (*entry)(EntryCommand*) = nullptr;
  static_assert(sizeof entry == sizeof found, "function and data pointers of one size");
  // Copying the bytes avoids a cast from a data pointer to a function pointer, which the language
  // supports only conditionally. The size check above keeps the copy within both variables.
  std::memcpy(&entry, &found, sizeof entry);
  // Starts at 0, so that finding 116 afterwards proves the entry function wrote through the
  // argument pointer.
  int32_t answer = 0;
  EntryCommand command;
  command.code = 4;
  command.argument = &answer;
  EXPECT_TRUE(entry(&command));
  EXPECT_EQ(answer, 116);
  command.code = 0;
  EXPECT_FALSE(entry(&command));
}

class EchoListener : public CVantAsynchEventListener {
 public:
  using CVantAsynchEventListener::CVantAsynchEventListener;
  bool OnCustomData(const Record& input, Record& output) override {
    // Copies the caption alone, so a caption found in the dispatched answer must have passed
    // through this method.
    output.caption = input.caption;
    return true;
  }
  bool OnNotify(const Record& /*input*/) override { return true; }
};

// Follows one address through the manager: a listener is registered under it, a nested request is
// dispatched to it, then data sent under it is queued, taken and withdrawn. The manager is shared
// by the whole process, so the test removes its listener at the end.
TEST(ExportedNames, TheThreeDSideManagerAnswersThroughTheLibrary) {
  const ID address = QxVant::NewId();
  EXPECT_FALSE(address.IsNull());
  EXPECT_EQ(QxVant::IdFromText(QxVant::IdToText(address)), address);

  EchoListener listener(address);
  EXPECT_EQ(listener.GetEventId(), address);
  EchoListener copy(listener);
  EXPECT_EQ(copy.GetEventId(), address);
  // Clears the id of the copy only; the original must keep its address, since dispatch and sending
  // below depend on it.
  copy.SetEventId(ID());
  EXPECT_TRUE(copy.GetEventId().IsNull());

  CVantAsynchMsgMng& manager = CVantAsynchMsgMng::GetInstance();
  EXPECT_EQ(&manager, &CVantAsynchMsgMng::GetInstance());
  EXPECT_EQ(CVantAsynchMsgMng::GetSendPoolMaxSize(), 100);
  // The request and the listener's answer below need the registration, so a failure here ends the
  // test.
  ASSERT_TRUE(manager.AddListener(&listener));
  EXPECT_TRUE(manager.PauseListener(false, &listener));

  // Builds the request from the inside out: the payload sits in a record carrying the listener's
  // address, and that one in a record carrying the request id. The answer is read back through the
  // same three levels.
  Record payload;
  payload.caption = "ping";
  Record addressed;
  addressed.id = address;
  addressed.children.push_back(payload);
  Record request;
  request.id = M::ID_REQ_CUSTOM_DATA;
  request.children.push_back(addressed);
  Record answer;
  EXPECT_TRUE(manager.ReceiveMsgDispatch(request, answer));
  EXPECT_EQ(answer.id, M::ID_REPLY_HANDLED);
  // Both sizes are asserted before indexing, because reading a child that does not exist is
  // undefined behaviour.
  ASSERT_EQ(answer.children.size(), 1u);
  ASSERT_EQ(answer.children[0].children.size(), 1u);
  EXPECT_EQ(answer.children[0].children[0].caption, "ping");

  // A copy of the registry through the exported copy constructor.
  const CEventMngTemplate<CVantAsynchEventListener> registry(manager);
  // Compared with the manager's own count rather than a fixed number, so listeners registered
  // elsewhere do not matter.
  EXPECT_EQ(registry.Entries().size(), manager.Entries().size());

  std::string error;
  // Sending only queues the data, which is why the next line still finds it unsent. It counts as
  // sent once PeekVantMessage has taken it from the pool.
  EXPECT_TRUE(listener.SendCustomData(payload, error));
  EXPECT_FALSE(manager.IsCustomDataSent(address));
  Record taken;
  // The inner parentheses are required, since a call binds tighter than the .* operator.
  EXPECT_TRUE((manager.*(&MsgMngProbe::PeekVantMessage))(taken));
  EXPECT_EQ(taken.id, address);
  EXPECT_TRUE(manager.IsCustomDataSent(address));
  EXPECT_TRUE(manager.SendCustomData(address, payload, error));
  EXPECT_TRUE(manager.RemoveCustomDataInPool(address));
  // Data withdrawn before anyone took it also reads as sent: the answer is true once nothing waits
  // under this address.
  EXPECT_TRUE(manager.IsCustomDataSent(address));
  EXPECT_TRUE(error.empty());

  // The listener is a local object while the registry lives on, so its pointer must leave before
  // the test returns.
  EXPECT_TRUE(manager.RemoveListener(&listener));
  EXPECT_TRUE(manager.ClearListener());
}

class CadListener : public CCADAsynchEventListener {
 public:
  explicit CadListener(const ID& id) : CCADAsynchEventListener(id) {}
  bool OnCustomData(const CadRecord& input, CadRecord& output) override {
    // The added mark shows that the reply was made by this listener and is not the input handed
    // back.
    output.caption = input.caption + "!";
    return true;
  }
};

TEST(ExportedNames, TheCadSideManagerAnswersThroughTheLibrary) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  EXPECT_EQ(&cad, &CCADAsynchEventMng::GetInstance());
  const ID address = QxVant::NewId();
  CadRecord data;
  CadRecord answer;
  // A marker value: the failed send below must leave the caller's answer as it was.
  answer.caption = "untouched";
  std::string error;
  EXPECT_FALSE(cad.SendCustomData(address, data, answer, error));
  EXPECT_EQ(error, M::kTransportFailedText);
  EXPECT_EQ(answer.caption, "untouched");
  EXPECT_FALSE((cad.*(&CadMngProbe::SendDataBy3DControl))(data, answer, 0));
  // A null argument must return at once, which is what allows a direct call on the test's own
  // thread.
  EXPECT_EQ(CadMngProbe::QueryCallbackMessage(nullptr), 0u);
  const uint32_t step = CadMngProbe::GetQueryStepOfMiliSecond();
  // Two steps are accepted because the test does not fix which one applies.
  EXPECT_TRUE(step == 500u || step == 2000u) << step;

  CadListener listener(address);
  ASSERT_TRUE(cad.AddListener(&listener));
  CadRecord record;
  // The address sits in the outermost record here, one level higher than in the 3D-side request,
  // with the payload directly below it.
  record.id = address;
  CadRecord sent;
  sent.caption = "queued";
  record.children.push_back(sent);
  CadRecord reply;
  // The reply gets its child before the dispatch, and the listener's output arrives in that child.
  // On the 3D side the answer starts empty.
  reply.children.resize(1);
  EXPECT_TRUE((cad.*(&CadMngProbe::ReceiveMsgDispatch))(record, reply));
  EXPECT_EQ(reply.children[0].caption, "queued!");
  EXPECT_TRUE(cad.RemoveListener(&listener));
  // This test never starts the loop, so stopping one it did not start must still report success.
  EXPECT_TRUE(cad.StopGetVantMessageLoop());
}

TEST(ExportedNames, ThePipeCommandFactoriesHandOutTheModulesCommands) {
  M::IVantCmd* command = nullptr;
  ASSERT_TRUE(GetAsynchPipeBaseVantCmd(command));
  ASSERT_NE(command, nullptr);
  M::IVantCmd* again = nullptr;
  EXPECT_TRUE(GetAsynchPipeBaseVantCmd(again));
  // Both calls return the same object, so a caller must not delete it: others may hold the same
  // pointer.
  EXPECT_EQ(again, command);
  EXPECT_EQ(command->GetCustomPrefix(), "Custom");
  EXPECT_TRUE(command->IsCustomEntity("Custom.A_B_7"));
  // Beginning with the prefix is not enough: here a letter follows it, where the accepted name has
  // a dot.
  EXPECT_FALSE(command->IsCustomEntity("CustomA.B"));

  // Only a non-null filler that is never dereferenced. It shows that the failing factory
  // overwrites the caller's pointer with null.
  M::ICADCmd* cad = reinterpret_cast<M::ICADCmd*>(command);
  EXPECT_FALSE(GetAsynchPipeBaseCADCmd(cad));
  EXPECT_EQ(cad, nullptr);

  // The same functions by the namespace of the exported classes, also called
  // unqualified under a using-directive.
  EXPECT_EQ(&M::GetAsynchPipeBaseVantCmd, &::GetAsynchPipeBaseVantCmd);
  // Equal addresses mean one function with two names, not a wrapper that forwards to the other.
  EXPECT_EQ(&M::GetAsynchPipeBaseCADCmd, &::GetAsynchPipeBaseCADCmd);
  using namespace QxVantAppAsynchCMDManager;
  IVantCmd* by_namespace = nullptr;
  EXPECT_TRUE(M::GetAsynchPipeBaseVantCmd(by_namespace));
  EXPECT_EQ(by_namespace, command);
  ICADCmd* cad_by_namespace = nullptr;
  // The unqualified name is visible both globally and through the using-directive. The call
  // compiles because both lead to the same function; two separate ones would be ambiguous.
  EXPECT_FALSE(GetAsynchPipeBaseCADCmd(cad_by_namespace));
}

TEST(ExportedNames, TheLabelToolsAndTheBoxSelectionAnswerThroughTheLibrary) {
  const double kPi = std::acos(-1.0);
  // A tie: pi/4 lies halfway between 0 and pi/2 and goes down to 0.
  EXPECT_EQ(CVantAsynchEventTools::SnapToQuarterTurn(kPi / 4), 0.0);
  EXPECT_EQ(CVantAsynchEventTools::SnapToQuarterTurn(kPi), kPi);

  Matrix m;
  m.m[3] = 5;  // overwritten
  EXPECT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrixEx(0, Vector{0, 0, 1}, Point{1, 2, 3}, false, false,
                                                            Vector{1, 0, 0}, Point{4, 5, 6}, m));
  // In a 4 by 4 matrix stored as 16 numbers, indices 0, 5, 10 and 15 form the diagonal, so this
  // expects the identity. With angle 0 and both flags false, the axes and centres have no effect.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
  // A half turn about Z through the origin maps (x, y, z) to (-x, -y, z), so (1, 0, 0) must land
  // on (-1, 0, 0).
  EXPECT_TRUE(CVantAsynchEventTools::GetRotateAngleMatrix(kPi, Vector{0, 0, 1}, Point{0, 0, 0}, m));
  Point turned;
  EXPECT_TRUE(CVantAsynchEventTools::GetTransMatrixPoint(Point{1, 0, 0}, m, turned));
  EXPECT_NEAR(turned.x, -1.0, 1e-12);
  // Needs the tolerance: the sine of the nearest double to pi is about 1.2e-16, not 0.
  EXPECT_NEAR(turned.y, 0.0, 1e-12);

  // No host is bound here: the angle functions have no view to ask.
  bool backwards = true;
  bool upside_down = true;
  EXPECT_FALSE(CVantAsynchEventTools::GetTextDirection(Point{}, Vector{1, 0, 0}, Vector{0, 0, 1}, backwards,
                                                       upside_down));
  // Both flags were set to true beforehand, so a false written by the failing call would show.
  EXPECT_TRUE(backwards && upside_down);

  OgreAppTools::CBoxSelect box;
  box.first = Point{1, 2, 3};
  box.second = Point{4, 5, 6};
  OgreAppTools::CBoxSelect assigned;
  assigned = box;
  // The two checks read one coordinate from each corner, 3 from the first and 4 from the second,
  // so an assignment that skipped either point would fail.
  EXPECT_EQ(assigned.GetFirstPoint().z, 3.0);
  EXPECT_EQ(assigned.second.x, 4.0);
}

}  // namespace
