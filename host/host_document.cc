/*
 * Keeps records in a flat list searched from the front by id, so a read or write takes time up to
 * the number of ids stored.
 */
#include "host/host_document.h"

namespace vanthost {

const Qx3DViewAPI::DataBinExtention* HostDocument::Find(const QxVant::ID& id) const {
  for (const Entry& entry : entries_) {
    if (entry.first == id) return &entry.second;
  }
  return nullptr;
}

bool HostDocument::ReadCustomData(Qx3DViewAPI::DataBinExtention& record) {
  const Qx3DViewAPI::DataBinExtention* stored = Find(record.id);
  if (stored == nullptr) return false;
  // Saved because the next assignment overwrites the whole record.
  const QxVant::ID id = record.id;
  record = *stored;
  record.id = id;
  return true;
}

bool HostDocument::WriteCustomData(const Qx3DViewAPI::DataBinExtention& record) {
  for (Entry& entry : entries_) {
    if (entry.first == record.id) {
      entry.second = record;
      return true;
    }
  }
  entries_.emplace_back(record.id, record);
  return true;
}

}  // namespace vanthost
