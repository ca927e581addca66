#include "qxvant/vant_asynch_msg_mng.h"

#include <algorithm>
#include <new>
#include <utility>

#include "common/system_texts.h"
#include "entry/module.h"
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

  SendPool& pool = GetSendPool();
  platform::TimedLock guard(pool.lock, SendPool::kLockTimeoutMs);
  if (!guard.held()) {
    // Never drop a record silently: the caller learns it was not queued.
    error = texts::kTransportFailed;
    return false;
  }
  if (pool.records.size() > SendPool::kMaxSize) {
    error = texts::kPoolFull;
    return false;
  }
  try {
    pool.records.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    error = texts::kTransportFailed;
    return false;
  }
  return true;
}

bool CVantAsynchMsgMng::IsCustomDataSent(const QxVant::ID& id) {
  SendPool& pool = GetSendPool();
  platform::TimedLock guard(pool.lock, SendPool::kLockTimeoutMs);
  // Without the lock nothing can be confirmed: report the record as pending.
  if (!guard.held()) return false;
  return std::none_of(pool.records.begin(), pool.records.end(),
                      [&id](const DataBinExtention& record) { return record.id == id; });
}

bool CVantAsynchMsgMng::RemoveCustomDataInPool(const QxVant::ID& id) {
  SendPool& pool = GetSendPool();
  platform::TimedLock guard(pool.lock, SendPool::kLockTimeoutMs);
  if (!guard.held()) return false;
  pool.records.erase(std::remove_if(pool.records.begin(), pool.records.end(),
                                    [&id](const DataBinExtention& record) { return record.id == id; }),
                     pool.records.end());
  return true;
}

bool CVantAsynchMsgMng::PeekVantMessage(DataBinExtention& out) {
  SendPool& pool = GetSendPool();
  platform::TimedLock guard(pool.lock, SendPool::kLockTimeoutMs);
  if (!guard.held() || pool.records.empty()) return false;
  out = std::move(pool.records.front());
  pool.records.pop_front();
  return true;
}

bool CVantAsynchMsgMng::ReceiveMsgDispatch(const DataBinExtention& request, DataBinExtention& answer) {
  if (request.id == ID_REQ_QUERY) {
    bool taken = false;
    DataBinExtention record;
    while (PeekVantMessage(record)) {
      answer.children.push_back(std::move(record));
      record = DataBinExtention();
      taken = true;
    }
    answer.id = taken ? ID_REPLY_DATA : ID_REPLY_DONE;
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
