// The reference host's document: custom data records kept per record id, in
// the order the ids were first written. Not thread-safe; the host drives it
// from one thread.
#ifndef QXVANT_HOST_HOST_DOCUMENT_H_
#define QXVANT_HOST_HOST_DOCUMENT_H_

#include <utility>
#include <vector>

#include "qxvant/host_interfaces.h"

namespace vanthost {

class HostDocument : public QxVant::APP::IHostDocument {
 public:
  using Entry = std::pair<QxVant::ID, Qx3DViewAPI::DataBinExtention>;

  // Fills `record` with a copy of what is stored under record.id.
  bool ReadCustomData(Qx3DViewAPI::DataBinExtention& record) override;
  // Stores a copy under record.id; a later write replaces it in place.
  bool WriteCustomData(const Qx3DViewAPI::DataBinExtention& record) override;

  // What the document holds, in first-write order.
  const std::vector<Entry>& Entries() const { return entries_; }
  // The record stored under `id`, or null.
  const Qx3DViewAPI::DataBinExtention* Find(const QxVant::ID& id) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace vanthost

#endif  // QXVANT_HOST_HOST_DOCUMENT_H_
