#include "qxvant/vant_asynch_msg_mng.h"

#include <iterator>
#include <new>
#include <vector>

#include "common/system_texts.h"
#include "module/module.h"
#include "messaging/send_pool.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {

using Qx3DViewAPI::DataBinExtention;

CVantAsynchMsgMng::CVantAsynchMsgMng() = default;

CVantAsynchMsgMng::CVantAsynchMsgMng(const CVantAsynchMsgMng& other) = default;

CVantAsynchMsgMng& CVantAsynchMsgMng::operator=(const CVantAsynchMsgMng& other) = default;

CVantAsynchMsgMng::~CVantAsynchMsgMng() { ClearListener(); }

CVantAsynchMsgMng& CVantAsynchMsgMng::GetInstance() { return qxvant::Module::Get<CVantAsynchMsgMng>(); }

int CVantAsynchMsgMng::GetSendPoolMaxSize() { return static_cast<int>(SendPool::kMaxSize); }

bool CVantAsynchMsgMng::SendCustomData(const QxVant::ID& id, const DataBinExtention& data,
                                       std::string& error) {
  // The copy is made before the lock is taken, so that a large record does
  // not keep other threads waiting.
  DataBinExtention record;
  record.id = id;
  try {
    record.children.push_back(data);
  } catch (const std::bad_alloc&) {
    error = texts::kTransportFailed;
    return false;
  }
  switch (GetSendPool().Add(record)) {
    case SendPool::AddResult::kQueued:
      return true;
    case SendPool::AddResult::kFull:
      error = texts::kPoolFull;
      return false;
    case SendPool::AddResult::kLockTimeout:
      break;
  }
  // Never drop a record silently: the caller learns it was not queued.
  error = texts::kTransportFailed;
  return false;
}

bool CVantAsynchMsgMng::IsCustomDataSent(const QxVant::ID& id) {
  bool queued = false;
  // Without the lock nothing can be confirmed: report the record as pending.
  if (!GetSendPool().Find(id, queued)) return false;
  return !queued;
}

bool CVantAsynchMsgMng::RemoveCustomDataInPool(const QxVant::ID& id) { return GetSendPool().Remove(id); }

bool CVantAsynchMsgMng::PeekVantMessage(DataBinExtention& out) { return GetSendPool().TakeOldest(out); }

namespace {

// A query takes what the pool holds when it begins, in one hold of the lock,
// so that senders who keep sending cannot keep it going; what they send
// meanwhile waits for the next query. Room is made before the lock is taken;
// without it nothing is taken and the records stay queued.
bool TakeQueuedInto(std::vector<DataBinExtention>& answer_records) {
  SendPool& pool = GetSendPool();
  try {
    if (answer_records.empty()) {
      answer_records.reserve(SendPool::kMostHeld);
      return pool.TakeAll(answer_records) && !answer_records.empty();
    }
    std::vector<DataBinExtention> taken;
    taken.reserve(SendPool::kMostHeld);
    answer_records.reserve(answer_records.size() + SendPool::kMostHeld);
    if (!pool.TakeAll(taken) || taken.empty()) return false;
    answer_records.insert(answer_records.end(), std::make_move_iterator(taken.begin()),
                          std::make_move_iterator(taken.end()));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool CVantAsynchMsgMng::ReceiveMsgDispatch(const DataBinExtention& request, DataBinExtention& answer) {
  if (request.id == ID_REQ_QUERY) {
    answer.id = TakeQueuedInto(answer.children) ? ID_REPLY_DATA : ID_REPLY_DONE;
    return true;
  }

  if (request.children.empty()) {
    answer.id = ID_REPLY_INVALID;
    return false;
  }
  const DataBinExtention& addressed = request.children[0];
  answer.children.resize(1);
  answer.children[0].id = addressed.id;

  if (addressed.children.empty()) {
    answer.id = ID_REPLY_INVALID;
    return false;
  }
  const DataBinExtention& payload = addressed.children[0];
  answer.children[0].children.resize(1);
  DataBinExtention& output = answer.children[0].children[0];
  // The address is copied: a listener may change its own event ID, and the
  // walk must keep comparing against what the request named.
  const QxVant::ID address = addressed.id;

  if (request.id == ID_REQ_CUSTOM_DATA) {
    const bool handled = Dispatch(address, [&](CVantAsynchEventListener& listener) {
      return listener.OnCustomData(payload, output);
    });
    if (handled) {
      answer.id = ID_REPLY_HANDLED;
    } else {
      answer.id = ID_REPLY_UNHANDLED;
      output.caption = std::string(texts::kUnhandledPrefix) + payload.caption + ">";
    }
    return true;
  }

  if (request.id == ID_REQ_NOTIFY) {
    const bool consumed =
        Dispatch(address, [&](CVantAsynchEventListener& listener) { return listener.OnNotify(payload); });
    if (consumed) answer.id = ID_REPLY_DONE;
    return true;
  }

  answer.id = ID_REPLY_INVALID;
  return false;
}

}  // namespace QxVantAppAsynchCMDManager
