/*
 * Turns an ordered JSON value into text, appended to a caller's string in the library's own
 * layout. Value dispatches on the type; objects and arrays go through Elements, which calls back
 * into Value for what they hold. Plain strings are appended in one go, while other strings and the
 * scalars go to the library's serializer, which writes into the same string, so the output stays
 * in order.
 */
#include "host/json_text_writer.h"

#include <cstddef>
#include <string_view>

namespace vanthost {
namespace {

using Json = nlohmann::ordered_json;
using LibrarySerializer = nlohmann::detail::serializer<Json>;

// True when the library would write `text` as it stands: printable ASCII
// without a quote or a backslash. Checked a block at a time.
bool IsPlain(std::string_view text) {
  std::size_t i = 0;
  constexpr std::size_t kBlock = 64;
  for (; i + kBlock <= text.size(); i += kBlock) {
    // The flags are gathered without leaving the loop and tested once a block: 150 bytes take two
    // blocks, then 22 single steps below.
    unsigned special = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      special |= static_cast<unsigned>(c < 0x20) | static_cast<unsigned>(c >= 0x80) |
                 static_cast<unsigned>(c == '"') | static_cast<unsigned>(c == '\\');
    }
    if (special != 0) return false;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

class Writer {
 public:
  // A negative indent gives compact text; 0 still breaks lines, but with no leading spaces. The
  // replace handler makes the library substitute invalid UTF-8 instead of throwing.
  Writer(int indent, std::string& out, std::size_t piece, const std::function<void(std::string&)>* drain)
      : pretty_(indent >= 0),
        step_(indent >= 0 ? static_cast<std::size_t>(indent) : 0),
        out_(out),
        piece_(piece),
        drain_(drain),
        library_(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace) {}

  void Value(const Json& value, std::size_t depth_indent) {
    // Tested only before a value, so a piece may end just after a key's colon, and one long string
    // can carry it far past piece_. The drain must empty the string, or it is called again at
    // every later value.
    if (drain_ != nullptr && out_.size() >= piece_) (*drain_)(out_);
    switch (value.type()) {
      case Json::value_t::object:
        Object(value, depth_indent);
        return;
      case Json::value_t::array:
        Array(value, depth_indent);
        return;
      case Json::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        if (IsPlain(text)) {
          Quoted(text);
        } else {
          library_.dump(value, false, false, 0);
        }
        return;
      }
      default:
        // The current indent matters only for a binary value, which the library spreads over lines
        // when pretty.
        library_.dump(value, pretty_, false, static_cast<unsigned>(step_), static_cast<unsigned>(depth_indent));
        return;
    }
  }

 private:
  void Quoted(std::string_view text) {
    out_ += '"';
    out_.append(text.data(), text.size());
    out_ += '"';
  }

  void Key(const std::string& key) {
    if (IsPlain(key)) {
      Quoted(key);
    } else {
      // The serializer takes a JSON value, so the key is wrapped in one to be escaped like any
      // string.
      library_.dump(Json(key), false, false, 0);
    }
    out_ += pretty_ ? ": " : ":";
  }

  void Indent(std::size_t count) { out_.append(count, ' '); }

  void Object(const Json& value, std::size_t depth_indent) {
    Elements('{', '}', value.get_ref<const Json::object_t&>(), depth_indent,
             [this](const Json::object_t::value_type& member, std::size_t inner) {
               Key(member.first);
               Value(member.second, inner);
             });
  }

  void Array(const Json& value, std::size_t depth_indent) {
    Elements('[', ']', value.get_ref<const Json::array_t&>(), depth_indent,
             [this](const Json& item, std::size_t inner) { Value(item, inner); });
  }

  // The elements of an object or an array between its brackets, as the
  // library sets them out: "{}" when empty, else one element a line when
  // pretty.
  template <typename Items, typename Element>
  void Elements(char open, char close, const Items& items, std::size_t depth_indent, Element&& element) {
    if (items.empty()) {
      out_ += open;
      out_ += close;
      return;
    }
    out_ += open;
    if (pretty_) out_ += '\n';
    // With a step of 2, [1] at depth 0 puts the 1 after two spaces and the closing bracket at
    // column 0.
    const std::size_t inner = depth_indent + step_;
    bool first = true;
    for (const auto& item : items) {
      if (!first) out_ += pretty_ ? ",\n" : ",";
      first = false;
      if (pretty_) Indent(inner);
      element(item, inner);
    }
    if (pretty_) {
      out_ += '\n';
      Indent(depth_indent);
    }
    out_ += close;
  }

  const bool pretty_;
  const std::size_t step_;
  std::string& out_;
  const std::size_t piece_;
  const std::function<void(std::string&)>* drain_;  // null: all of it stays in out_
  LibrarySerializer library_;
};

}  // namespace

void WriteJsonText(const nlohmann::ordered_json& value, int indent, std::string& out) {
  Writer(indent, out, 0, nullptr).Value(value, 0);
}

// What is written after the last drain call stays in `out`; the caller must take it from there.
void WriteJsonText(const nlohmann::ordered_json& value, int indent, std::string& out, std::size_t piece,
                   const std::function<void(std::string&)>& drain) {
  Writer(indent, out, piece, &drain).Value(value, 0);
}

}  // namespace vanthost
