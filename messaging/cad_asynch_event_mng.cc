#include "qxvant/cad_asynch_event_mng.h"

#include <utility>

#include "common/system_texts.h"
#include "module/module.h"
#include "messaging/cad_loop_state.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

using QxModel3DView::DataBinExtention;

namespace {

constexpr uint32_t kLoopLockWaitMs = 1;
constexpr uint32_t kPollingStepMs = 500;
constexpr uint32_t kIdleStepMs = 2000;
constexpr int32_t kEnvelopeNumber = 100;

CadLoopState& LoopState() { return qxvant::Module::Get<CadLoopState>(); }

// The CAD side's two machine-wide locks are opened (not held) when the
// library loads, for other processes that look for them.
[[maybe_unused]] const bool kLoopStateAtLoad = qxvant::Module::CreateAtLoad<CadLoopState>();

// A request envelope as the 3D side expects it.
DataBinExtention MakeRequest(const QxVant::ID& kind) {
  DataBinExtention request;
  request.id = kind;
  request.caption = texts::kCadEnvelopeText;
  request.type = texts::kCadEnvelopeText;
  request.number = kEnvelopeNumber;
  return request;
}

}  // namespace

CCADAsynchEventMng::CCADAsynchEventMng() = default;

CCADAsynchEventMng::CCADAsynchEventMng(const CCADAsynchEventMng& other) = default;

CCADAsynchEventMng& CCADAsynchEventMng::operator=(const CCADAsynchEventMng& other) = default;

CCADAsynchEventMng::~CCADAsynchEventMng() {
  // Only the module's instance stops the module-wide loop; a copy (or a
  // derived object) going away leaves the loop alone.
  if (qxvant::Module::Exists<CCADAsynchEventMng>() && this == &qxvant::Module::Get<CCADAsynchEventMng>()) {
    StopGetVantMessageLoop();
  }
}

CCADAsynchEventMng& CCADAsynchEventMng::GetInstance() {
  // The loop state first: the module destroys newest first, so the instance,
  // which stops the loop as it goes, is destroyed before the locks it uses.
  LoopState();
  return qxvant::Module::Get<CCADAsynchEventMng>();
}

bool CCADAsynchEventMng::StartGetVantMessageLoop() {
  CadLoopState& state = LoopState();
  std::lock_guard<std::mutex> guard(state.start_stop);
  if (state.looping.load()) return true;
  if (!state.loop_mutex.TryLock(kLoopLockWaitMs)) return false;
  state.looping.store(true);
  return true;
}

bool CCADAsynchEventMng::StopGetVantMessageLoop() {
  CadLoopState& state = LoopState();
  std::lock_guard<std::mutex> guard(state.start_stop);
  if (state.looping.load()) {
    state.looping.store(false);
    state.loop_mutex.Unlock();
  }
  return true;
}

bool CCADAsynchEventMng::SendCustomData(const QxVant::ID& id, const DataBinExtention& data,
                                        DataBinExtention& answer, std::string& error) {
  DataBinExtention request = MakeRequest(ID_REQ_CUSTOM_DATA);
  DataBinExtention addressed;
  addressed.id = id;
  addressed.children.push_back(data);
  request.children.push_back(std::move(addressed));

  DataBinExtention reply;
  reply.id = ID_REPLY_HANDLED;
  DataBinExtention answer_record;
  answer_record.id = id;
  answer_record.children.emplace_back();
  reply.children.push_back(std::move(answer_record));

  if (SendDataBy3DControl(request, reply, 0) && reply.id == ID_REPLY_HANDLED &&
      !reply.children.empty() && !reply.children[0].children.empty()) {
    answer = std::move(reply.children[0].children[0]);
    return true;
  }
  error = texts::kTransportFailed;
  return false;
}

bool CCADAsynchEventMng::SendDataBy3DControl(const DataBinExtention& /*request*/,
                                             DataBinExtention& /*answer*/, int32_t /*n*/) {
  // No channel to the 3D side exists in this module.
  return false;
}

bool CCADAsynchEventMng::ReceiveMsgDispatch(const DataBinExtention& record, DataBinExtention& answer) {
  if (record.children.empty() || answer.children.empty()) return false;
  DataBinExtention work = answer.children[0];
  const DataBinExtention& input = record.children[0];
  const bool handled =
      Dispatch(record.id, [&](CCADAsynchEventListener& listener) { return listener.OnCustomData(input, work); });
  if (!handled) return false;
  answer.children[0] = std::move(work);
  return true;
}

uint32_t CCADAsynchEventMng::GetQueryStepOfMiliSecond() {
  return LoopState().looping.load() ? kPollingStepMs : kIdleStepMs;
}

uint32_t CCADAsynchEventMng::QueryCallbackMessage(void* argument) {
  if (argument == nullptr) return 0;
  return PollLoop(GetInstance());
}

uint32_t CCADAsynchEventMng::PollLoop(CCADAsynchEventMng& transport) {
  // Taken after the instance exists, so the module unload ends this loop
  // before it destroys the instance and the loop state.
  GetInstance();
  PollThreads& threads = qxvant::Module::Get<PollThreads>();
  if (!threads.Enter()) return 0;

  const DataBinExtention query = MakeRequest(ID_REQ_QUERY);
  DataBinExtention done;
  done.id = ID_REPLY_DONE;

  // The loop has no end of its own: it polls for as long as the module stays
  // loaded, and the unload ends it.
  for (;;) {
    const uint32_t step = GetQueryStepOfMiliSecond();
    if (!threads.Sleep(step)) break;
    if (!LoopState().looping.load()) continue;
    DataBinExtention answer = done;
    if (!transport.SendDataBy3DControl(query, answer, 0)) continue;
    if (!(answer.id == ID_REPLY_DATA)) continue;
    for (const DataBinExtention& record : answer.children) {
      DataBinExtention reply;
      reply.children.emplace_back();
      transport.ReceiveMsgDispatch(record, reply);
    }
  }
  threads.Leave();
  return 0;
}

}  // namespace QxVantAppAsynchCMDManager
