// The channel's identifiers by their text forms, the byte image of an ID, and
// the record's value semantics, as another plug-in or the CAD program meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "qxvant/data_bin_extention.h"
#include "qxvant/id.h"
#include "qxvant/message_ids.h"

namespace QxVantAppAsynchCMDManager {
namespace {

TEST(MessageIdsTest, EveryNamedIdentifierHasItsTextForm) {
  const struct {
    QxVant::ID id;
    const char* text;
  } cases[] = {
      {ID_REPLY_INVALID, "{B39EA090-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_QUERY, "{B39EA0A0-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_DONE, "{B39EA0A1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_DATA, "{B39EA0A2-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_CUSTOM_DATA, "{B39EA0B1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_HANDLED, "{B39EA0B2-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REPLY_UNHANDLED, "{B39EA0B3-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_REQ_NOTIFY, "{B39EA0C1-A6A3-4EDF-AF78-2BF13C22616C}"},
      {ID_PIPE_ADD_ENTITY, "{C2BCEC89-4C96-463D-A0D5-A736D8664851}"},
      {ID_PIPE_DEL_ENTITY, "{D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}"},
      {ID_PIPE_SET_EXTENTS, "{AE3D7DE3-9473-4994-9D77-42C5C6BB7888}"},
      {ID_PIPE_SET_CAMERA, "{387FA85F-9F55-4A11-A96E-DCE4B59E4923}"},
      {ID_PIPE_QUERY_INSECTION, "{746A82BD-673A-4EF7-AD75-46C867ADC6E7}"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(QxVant::IdFromText(c.text) == c.id) << c.text;
    EXPECT_EQ(QxVant::IdToText(c.id), c.text);
  }
  EXPECT_STREQ(ID_APP_LISTENER, "{E410A36A-7D48-4663-B681-5FC6AD1F2332}");
  EXPECT_STREQ(ID_GRAVITY_PIPE_TYPE, "{244DB740-DA6B-47be-B359-CEFF69A4EAB1}");
  EXPECT_STREQ(ID_ORDINARY_PIPE_TYPE, "{D75D6AE3-CD1A-45FD-AC2D-E7A929A3059E}");
  EXPECT_EQ(QxVant::IdToText(QxVant::IdFromText(ID_GRAVITY_PIPE_TYPE)), "{244DB740-DA6B-47BE-B359-CEFF69A4EAB1}");
}

// The byte image: a little-endian 32-bit field, two little-endian 16-bit
// fields, then 8 bytes in order, as the text form reads them. Random bytes,
// written as text by hand and parsed, give back the same 16 bytes.
TEST(MessageIdsTest, TextAndBytesAgreeOnRandomIdentifiers) {
  std::mt19937 rng(116);
  for (int round = 0; round < 3000; ++round) {
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    char text[64];
    std::snprintf(text, sizeof text,
                  (round % 2) ? "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                              : "{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    const QxVant::ID id = QxVant::IdFromText(text);
    uint8_t image[16];
    std::memcpy(image, &id, sizeof image);
    ASSERT_EQ(std::memcmp(image, bytes, 16), 0) << text;
    QxVant::ID other = id;
    other.data4[7] ^= 1;  // the last byte alone makes them differ
    EXPECT_FALSE(other == id);
  }
}

TEST(MessageIdsTest, RecordsCopyDeeplyAndStartEmpty) {
  const Qx3DViewAPI::DataBinExtention empty;
  EXPECT_TRUE(empty.id.IsNull());
  EXPECT_TRUE(empty.caption.empty() && empty.type.empty() && empty.blocks.empty() && empty.children.empty());
  EXPECT_EQ(empty.number, 0);

  QxModel3DView::DataBinExtention record;
  record.caption = "c";
  record.children.resize(1);
  record.children[0].children.resize(1);
  record.children[0].children[0].blocks.push_back({1, 2});
  Qx3DViewAPI::DataBinExtention copy = record;
  copy.children[0].children[0].blocks[0][0] = 9;
  copy.children[0].caption = "changed";
  EXPECT_EQ(record.children[0].children[0].blocks[0][0], 1);
  EXPECT_TRUE(record.children[0].caption.empty());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
