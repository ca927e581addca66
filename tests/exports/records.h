// Records for the exports tests, made and compared through the public record
// type only.
#ifndef QXVANT_TESTS_EXPORTS_RECORDS_H_
#define QXVANT_TESTS_EXPORTS_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qxvant/data_bin_extention.h"
#include "qxvant/id.h"

namespace exports_test {

using Record = Qx3DViewAPI::DataBinExtention;

inline Record Named(const std::string& caption) {
  Record record;
  record.caption = caption;
  return record;
}

// A record with the given id, texts, number and children, and no blocks.
inline Record Make(const QxVant::ID& id, const std::string& caption, const std::string& type, int32_t number,
                   std::vector<Record> children) {
  Record record;
  record.id = id;
  record.caption = caption;
  record.type = type;
  record.number = number;
  record.children = std::move(children);
  return record;
}

// Every field, the lists deeply.
inline bool Same(const Record& a, const Record& b) {
  if (!(a.id == b.id) || a.caption != b.caption || a.type != b.type || a.number != b.number ||
      a.blocks != b.blocks || a.children.size() != b.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!Same(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace exports_test

#endif  // QXVANT_TESTS_EXPORTS_RECORDS_H_
