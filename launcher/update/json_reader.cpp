#include "update/json_reader.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tb::launcher {
namespace {

constexpr int kMaxDepth = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(JsonReader& reader) {
  while (reader.position < reader.text.size() && is_space(reader.text[reader.position])) ++reader.position;
}

bool at_end(const JsonReader& reader) { return reader.position >= reader.text.size(); }

char peek(const JsonReader& reader) { return reader.text[reader.position]; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `at`; -1 when fewer remain or one is not hex.
long read_hex4(std::string_view text, size_t at) {
  if (text.size() - at < 4 || at > text.size()) return -1;
  long value = 0;
  for (size_t i = 0; i < 4; ++i) {
    int digit = hex_value(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code <= 0xFFFF) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// After the opening quote.
bool read_string(JsonReader& reader, std::string& out) {
  std::string_view text = reader.text;
  size_t& at = reader.position;
  while (true) {
    if (at >= text.size()) return false;
    char c = text[at++];
    if (c == '"') return true;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (at >= text.size()) return false;
    char escape = text[at++];
    switch (escape) {
      case '"': out.push_back('"'); break;
      case '/': out.push_back('/'); break;
      case '\\': out.push_back('\\'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        long first = read_hex4(text, at);
        if (first < 0) return false;
        at += 4;
        uint32_t code = static_cast<uint32_t>(first);
        // A high surrogate followed at once by another \u forms a pair; the
        // second half's range is taken as it comes.
        if (first >= 0xD800 && first <= 0xDBFF && text.size() - at >= 6 && text[at] == '\\' &&
            text[at + 1] == 'u') {
          long second = read_hex4(text, at + 2);
          if (second < 0) return false;
          at += 6;
          code = static_cast<uint32_t>(0x10000 + (first - 0xD800) * 1024 + (second - 0xDC00));
        }
        append_utf8(out, code);
        break;
      }
      default:
        return false;
    }
  }
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

double to_double(std::string_view run) {
  // The C locale keeps "." the decimal point whatever the process's locale.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  std::string copy(run);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

bool literal(JsonReader& reader, std::string_view word) {
  if (reader.text.substr(reader.position, word.size()) != word) return false;
  reader.position += word.size();
  return true;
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

bool ParseJson(JsonReader& reader, JsonValue& value, int depth) {
  if (depth > kMaxDepth) return false;
  skip_space(reader);
  if (at_end(reader)) return false;
  char c = peek(reader);
  if (c == '"') {
    ++reader.position;
    value.kind = JsonValue::kString;
    return read_string(reader, value.string);
  }
  if (c == '[') {
    ++reader.position;
    value.kind = JsonValue::kArray;
    skip_space(reader);
    if (!at_end(reader) && peek(reader) == ']') {
      ++reader.position;
      return true;
    }
    while (true) {
      value.elements.emplace_back();
      if (!ParseJson(reader, value.elements.back(), depth + 1)) return false;
      skip_space(reader);
      if (at_end(reader)) return false;
      char next = reader.text[reader.position++];
      if (next == ']') return true;
      if (next != ',') return false;
    }
  }
  if (c == '{') {
    ++reader.position;
    value.kind = JsonValue::kObject;
    skip_space(reader);
    if (!at_end(reader) && peek(reader) == '}') {
      ++reader.position;
      return true;
    }
    while (true) {
      skip_space(reader);
      if (at_end(reader) || peek(reader) != '"') return false;
      ++reader.position;
      value.members.emplace_back();
      JsonMember& member = value.members.back();
      if (!read_string(reader, member.key)) return false;
      skip_space(reader);
      if (at_end(reader) || peek(reader) != ':') return false;
      ++reader.position;
      if (!ParseJson(reader, member.value, depth + 1)) return false;
      skip_space(reader);
      if (at_end(reader)) return false;
      char next = reader.text[reader.position++];
      if (next == '}') return true;
      if (next != ',') return false;
    }
  }
  if (literal(reader, "true")) {
    value.kind = JsonValue::kBoolean;
    value.boolean = 1;
    return true;
  }
  if (literal(reader, "false")) {
    value.kind = JsonValue::kBoolean;
    value.boolean = 0;
    return true;
  }
  if (literal(reader, "null")) {
    value.kind = JsonValue::kNull;
    return true;
  }
  size_t start = reader.position;
  while (!at_end(reader) && is_number_char(peek(reader))) ++reader.position;
  if (reader.position == start) return false;
  value.kind = JsonValue::kNumber;
  value.number = to_double(reader.text.substr(start, reader.position - start));
  return true;
}

}  // namespace tb::launcher
