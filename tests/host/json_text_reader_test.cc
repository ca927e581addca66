#include "host/json_text_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vanthost {
namespace {

using Json = nlohmann::ordered_json;

// The reader's value, member order, number types and all, is the library's.
void ExpectAsTheLibrary(const std::string& text) {
  Json read;
  ASSERT_TRUE(ReadJsonText(text, read)) << text;
  const Json parsed = Json::parse(text);
  EXPECT_EQ(read, parsed) << text;
  EXPECT_EQ(read.dump(), parsed.dump()) << text;
  EXPECT_EQ(read.type(), parsed.type()) << text;
}

TEST(JsonTextReaderTest, ReadsWhatTheLibraryReadsToTheSameValue) {
  const std::string long_hex(5000, 'a');
  const char* const cases[] = {
      "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1.5", "-0.0", "1e3", "1E+3", "2.5e-3", "123456789012345678901234567890",
      "1e-400", "2.5e-310", "true", "false", "null", " \t\r\n[ 1 , 2 ]\n", "[]", "{}", "[[],{},[{}]]",
      R"({"b": 1, "a": [1, "x", null], "c": {"d": false}})",
      R"({"a": 1, "b": 2, "a": 3})",  // the later value in the first place
      R"("plain")", R"("")", R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u7ba1\ud83d\ude00\u0000x")",
      "\"\xE7\xAE\xA1\xE7\xBA\xBF \xF0\x9F\x98\x80 \xC3\xA9\"",
  };
  for (const char* text : cases) ExpectAsTheLibrary(text);
  ExpectAsTheLibrary("[\"" + long_hex + "\", \"" + long_hex + "\\n" + long_hex + "\xC3\xA9\"]");
}

TEST(JsonTextReaderTest, RefusesWhatTheLibraryRefuses) {
  const std::string cases[] = {
      "", " ", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "01", "-", "1.", ".5", "1e", "+1", "[1 2]",
      "tru", "nul", "[", "{", "\"open", "\"a\\x\"", "\"\\u12\"", "\"\\udc00\"", "\"\\ud800x\"",
      "\"\\ud800\\u0041\"", "\"tab\there\"", "\"\xC0\x80\"", "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"",
      "\"\xE0\x80\x80\"", "\"\xC3\"", "1 2", "[1] x", "1e999", "-1e999", "[1e400]", "\xEF\xBB\xBF[1]",
  };
  for (const std::string& text : cases) {
    Json read;
    EXPECT_FALSE(ReadJsonText(text, read)) << text;
  }
  // The library refuses the same texts, a byte order mark apart: that one it
  // reads, and the reader leaves it to it.
  for (const std::string& text : cases) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) continue;
    EXPECT_THROW(
        {
          const Json parsed = Json::parse(text);
          static_cast<void>(parsed);
        },
        Json::exception)
        << text;
  }
}

}  // namespace
}  // namespace vanthost
