/*
 * Nests plain records into one tree, with the request as child 0 because
 * HostMessageSystem::DeliverCommand takes the id of that child as the kind by which it picks
 * listeners.
 */
#include "host/cad_exchange.h"

#include <utility>

#include "common/system_texts.h"
#include "qxvant/message_ids.h"

namespace vanthost {

using Qx3DViewAPI::DataBinExtention;

DataBinExtention CadRequestEnvelope(const QxVant::ID& kind) {
  DataBinExtention request;
  request.id = kind;
  request.caption = texts::kCadEnvelopeText;
  request.type = texts::kCadEnvelopeText;
  request.number = 100;
  return request;
}

DataBinExtention CadExchange(const QxVant::ID& kind, const QxVant::ID& address, DataBinExtention payload) {
  DataBinExtention request = CadRequestEnvelope(kind);
  DataBinExtention addressed;
  addressed.id = address;
  // The payload was taken by value, so its tree can be moved in here.
  addressed.children.push_back(std::move(payload));
  request.children.push_back(std::move(addressed));
  DataBinExtention answer;
  answer.id = QxVantAppAsynchCMDManager::ID_REPLY_HANDLED;
  DataBinExtention answer_record;
  // Carries the same address as the request's child, so the two can be paired by id.
  answer_record.id = address;
  answer_record.children.emplace_back();
  answer.children.push_back(std::move(answer_record));
  DataBinExtention exchange;
  exchange.children = {std::move(request), std::move(answer)};
  return exchange;
}

}  // namespace vanthost
