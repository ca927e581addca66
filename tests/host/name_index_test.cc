// The name index with hashes chosen to meet: keys whose kept hash halves are
// equal, or whose hashes are equal outright, are told apart by the key read
// back from the list, through growth; the earlier position of a key stays;
// positions past the index's range are refused.
#include "host/name_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vanthost {
namespace {

TEST(NameIndexTest, KeysWhoseHashesMeetAreToldApartThroughGrowth) {
  // Each case gives every key a hash from its number: all equal, equal in
  // the kept low half only, or spread.
  struct Case {
    const char* what;
    uint64_t (*hash)(std::size_t);
  };
  const Case cases[] = {
      {"all equal", [](std::size_t) -> uint64_t { return 42; }},
      {"low halves equal", [](std::size_t i) -> uint64_t { return (static_cast<uint64_t>(i) << 32) | 7u; }},
      {"spread", [](std::size_t i) -> uint64_t { return NameIndex::Hash(std::to_string(i)); }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    NameIndex index;
    const auto key_at = [&](std::size_t position) { return std::string_view(keys.at(position)); };
    for (std::size_t i = 0; i < 300; ++i) {
      keys.push_back("k" + std::to_string(i));
      ASSERT_EQ(index.InsertOrFind(keys[i], c.hash(i), i, key_at), NameIndex::kNone) << c.what << " " << i;
    }
    EXPECT_EQ(index.Size(), keys.size()) << c.what;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      ASSERT_EQ(index.Find(keys[i], c.hash(i), key_at), i) << c.what << " " << i;
      // Again under a later position: the first one stays, nothing is added.
      keys.push_back(keys[i]);
      ASSERT_EQ(index.InsertOrFind(keys[i], c.hash(i), keys.size() - 1, key_at), i) << c.what << " " << i;
      keys.pop_back();
    }
    EXPECT_EQ(index.Size(), keys.size()) << c.what;
    EXPECT_EQ(index.Find("absent", c.hash(0), key_at), NameIndex::kNone) << c.what;
  }
}

TEST(NameIndexTest, InsertAndFindWithTheirOwnHashesAgreeWithALinearSearch) {
  std::mt19937 random(5);
  std::vector<std::string> keys;
  NameIndex index;
  const auto key_at = [&](std::size_t position) { return std::string_view(keys.at(position)); };
  for (int round = 0; round < 5000; ++round) {
    const std::string key = "n" + std::to_string(random() % 1500);
    std::size_t first = NameIndex::kNone;
    for (std::size_t i = 0; i < keys.size() && first == NameIndex::kNone; ++i) {
      if (keys[i] == key) first = i;
    }
    ASSERT_EQ(index.Find(key, key_at), first) << key;
    keys.push_back(key);
    ASSERT_EQ(index.Insert(key, keys.size() - 1, key_at), first == NameIndex::kNone) << key;
  }
  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_EQ(index.Find(keys[0], key_at), NameIndex::kNone);
}

TEST(NameIndexTest, PositionsPastTheRangeAreRefused) {
  NameIndex index;
  const auto key_at = [](std::size_t) { return std::string_view("x"); };
  EXPECT_THROW(index.InsertOrFind("x", NameIndex::Hash("x"), NameIndex::kMaxPosition, key_at), std::length_error);
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_EQ(index.InsertOrFind("x", NameIndex::Hash("x"), NameIndex::kMaxPosition - 1, key_at), NameIndex::kNone);
  EXPECT_EQ(index.Find("x", key_at), NameIndex::kMaxPosition - 1);
}

}  // namespace
}  // namespace vanthost
