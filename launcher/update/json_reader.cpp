#include "update/json_reader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tb::launcher {
namespace {

using json = nlohmann::json;

// Builds the tree from the parser's events. The parser's own DOM keeps one
// member per key and sorts them; the release check wants the first of
// repeated keys, so the tree is built here.
class TreeBuilder : public nlohmann::json_sax<json> {
 public:
  explicit TreeBuilder(JsonValue& root) : root_(root) {}

  bool null() override { return put(JsonValue{}); }
  bool boolean(bool value) override {
    JsonValue v;
    v.kind = JsonValue::kBoolean;
    v.boolean = value ? 1 : 0;
    return put(std::move(v));
  }
  bool number_integer(number_integer_t value) override { return number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) override { return number(value); }
  bool string(string_t& value) override {
    JsonValue v;
    v.kind = JsonValue::kString;
    v.string = std::move(value);
    return put(std::move(v));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonValue::kObject); }
  bool key(string_t& value) override {
    JsonValue& object = *stack_.back();
    object.members.push_back(JsonMember{std::move(value), JsonValue{}});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::kArray); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number(double value) {
    JsonValue v;
    v.kind = JsonValue::kNumber;
    v.number = value;
    return put(std::move(v));
  }
  // The place of the next value: the root, the next element, or the value of
  // the member whose key came last.
  JsonValue* slot() {
    if (stack_.empty()) return &root_;
    JsonValue& parent = *stack_.back();
    if (parent.kind == JsonValue::kArray) return &parent.elements.emplace_back();
    return &parent.members.back().value;
  }
  bool put(JsonValue value) {
    // The root sits at depth 0; a container at depth d holds values at d + 1.
    if (static_cast<int>(stack_.size()) > kJsonMaxDepth) return false;
    *slot() = std::move(value);
    return true;
  }
  bool open(int32_t kind) {
    if (static_cast<int>(stack_.size()) > kJsonMaxDepth) return false;
    JsonValue* value = slot();
    value->kind = kind;
    stack_.push_back(value);
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  JsonValue& root_;
  std::vector<JsonValue*> stack_;
};

// Answers may hold raw control characters inside strings, which the parser
// refuses: they become \u escapes of themselves. Nothing is copied when
// there are none.
std::optional<std::string> escape_raw_controls(std::string_view text) {
  std::optional<std::string> out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (in_string && c < 0x20) {
      if (!out) out.emplace(text.substr(0, i));
      static constexpr char kHex[] = "0123456789abcdef";
      *out += "\\u00";
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
      continue;
    }
    if (out) *out += static_cast<char>(c);
    if (c == '"') {
      in_string = !in_string;
    } else if (in_string && c == '\\' && i + 1 < text.size()) {
      ++i;
      if (out) *out += text[i];
      if (static_cast<unsigned char>(text[i]) < 0x20) return std::string();  // an escaped control character: refused
    }
  }
  return out;
}

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  if (kind != kObject) return nullptr;
  for (const JsonMember& member : members) {
    if (member.key == name) return &member.value;
  }
  return nullptr;
}

std::string JsonValue::GetString(std::string_view name) const {
  const JsonValue* value = Find(name);
  if (value == nullptr || value->kind != kString) return {};
  return value->string;
}

bool ParseJson(std::string_view text, JsonValue& value) {
  value = JsonValue{};
  TreeBuilder builder(value);
  // Strict: the whole text is the one value. The parser reports every fault
  // through the builder, which answers false; nothing is thrown.
  const std::optional<std::string> escaped = escape_raw_controls(text);
  if (escaped) text = *escaped;
  const bool ok = json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) value = JsonValue{};
  return ok;
}

}  // namespace tb::launcher
