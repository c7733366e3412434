/*
 * Answers the IDxcCompiler3 interface with text checks and a hash, generating no real shader code.
 * StructuralCreateInstance makes the compiler; its Compile reads the arguments, passes the source
 * to check, and wraps either a 12-byte object or an error text in a result. check works on a copy
 * with comments blanked, and an empty string from it means the source was accepted. No state is
 * kept between calls, so the object depends only on the arguments and the source.
 */
#include "src/dxc_api/structural_compiler.h"

#include <new>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "dxc_api/dxc_objects.h"

namespace tb::dxc {
namespace {

// The text with comments blanked out (line breaks kept for line numbers).
std::string without_comments(std::string_view text) {
  // Blanking in place keeps the length, so an offset in the copy gives the same line as in the
  // source.
  std::string out(text);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && out[i + 1] == '*') {
      size_t j = i;
      for (; j + 1 < out.size() && !(out[j] == '*' && out[j + 1] == '/'); ++j)
        if (out[j] != '\n') out[j] = ' ';
      // Blanks the closing pair. In an unterminated comment j stops on the last character, which
      // the loop above leaves alone, and the bound on k keeps this within the text.
      for (size_t k = j; k < j + 2 && k < out.size(); ++k) out[k] = ' ';
      i = j + 1;
    }
  }
  return out;
}

// Counts from 1: the line breaks before `at`, plus one, so a line break belongs to the line it
// ends.
size_t line_of(std::string_view text, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns the first problem found, so the order of the passes decides which message a source with
// several gets.
std::string check(std::string_view source) {
  const std::string text = without_comments(source);
  std::string open;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '{' || c == '[') {
      open.push_back(c);
    } else if (c == ')' || c == '}' || c == ']') {
      // Nesting must match, not just the counts: "(]" fails here because the innermost open
      // bracket is '('.
      const char want = c == ')' ? '(' : c == '}' ? '{' : '[';
      if (open.empty() || open.back() != want)
        return fmt::format("hlsl:{}: error: unbalanced '{}'", line_of(text, i), c);
      open.pop_back();
    }
  }
  if (!open.empty()) return fmt::format("hlsl: error: '{}' is never closed", open.back());

  const size_t main_at = text.find("void main(");
  if (main_at == std::string::npos) return "hlsl: error: missing entry point 'main'";
  if (text.find("void main(", main_at + 1) != std::string::npos)
    return fmt::format("hlsl:{}: error: redefinition of 'main'", line_of(text, text.find("void main(", main_at + 1)));

  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the second character of ==, !=, <= and >=. A compound assignment is still examined, so
    // "x += ;" is reported like "x = ;".
    if (text[i] == '=' && (i == 0 || (text[i - 1] != '=' && text[i - 1] != '!' && text[i - 1] != '<' &&
                                      text[i - 1] != '>'))) {
      size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == ';')
        return fmt::format("hlsl:{}: error: expected expression", line_of(text, i));
    }
    if (text[i] == '.' && i > 0 && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == ';')) {
      size_t start = i;
      while (start > 0 && is_identifier_char(text[start - 1])) --start;
      // Tells a member access from a number: "r0.;" walks back to 'r' and is an error, while "1.;"
      // walks back to a digit and passes. A dot after ')' is caught by the next condition.
      const bool after_name = start < i && !(text[start] >= '0' && text[start] <= '9');
      if (after_name || text[i - 1] == ')')
        return fmt::format("hlsl:{}: error: expected a member name", line_of(text, i));
    }
  }

  // Texture helpers are called by name; each must be defined in the text.
  for (std::string_view stem : {"tfetch", "getWeights"}) {
    for (size_t at = text.find(stem); at != std::string::npos; at = text.find(stem, at + 1)) {
      if (at > 0 && is_identifier_char(text[at - 1])) continue;
      size_t end = at;
      while (end < text.size() && is_identifier_char(text[end])) ++end;
      // Only a call or a definition counts; the name without a parenthesis is passed over.
      if (end >= text.size() || text[end] != '(') continue;
      const std::string name = text.substr(at, end - at);
      // Searches the whole text, so a helper may be defined after its first call. A definition
      // finds itself here and passes.
      if (text.find("float4 " + name + "(") == std::string::npos &&
          text.find("float2 " + name + "(") == std::string::npos)
        return fmt::format("hlsl:{}: error: undeclared identifier '{}'", line_of(text, at), name);
    }
  }
  return {};
}

// Takes the running hash, so successive calls chain over several pieces of data.
uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

class StructuralCompiler final : public RefCounted<IDxcCompiler3> {
 public:
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    return Answer(iid == kIidUnknown || iid == kIidCompiler3, out);
  }

  // A refused shader still returns kOk, with its error text inside the result; other codes mean no
  // result could be made.
  HRESULT Compile(const DxcBuffer* source, const wchar_t** arguments, uint32_t argument_count,
                  IDxcIncludeHandler*, const Guid& iid, void** result) override {
    if (!source || !result || !(iid == kIidResult)) return kFail;
    *result = nullptr;
    std::wstring profile;
    bool spirv = false;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < argument_count; ++i) {
      const std::wstring_view argument = arguments[i];
      hash = fnv1a(hash, argument.data(), argument.size() * sizeof(wchar_t));
      // A trailing -T has no value and sets nothing. If -T is repeated, the last one wins.
      if (argument == L"-T" && i + 1 < argument_count) profile = arguments[i + 1];
      if (argument == L"-spirv") spirv = true;
    }
    std::string errors;
    if (profile != L"vs_6_0" && profile != L"ps_6_0" && profile != L"cs_6_0")
      errors = "error: unknown or missing target profile";
    else if (source->encoding != kCodePageUtf8)
      errors = "error: source is not UTF-8";
    else
      errors = check(std::string_view(static_cast<const char*>(source->ptr), source->size));
    std::vector<uint8_t> object;
    if (errors.empty()) {
      hash = fnv1a(hash, source->ptr, source->size);
      // Four bytes that differ by target, then the eight hash bytes, lowest first.
      object = spirv ? std::vector<uint8_t>{0x03, 0x02, 0x23, 0x07} : std::vector<uint8_t>{'D', 'X', 'I', 'L'};
      for (int i = 0; i < 8; ++i) object.push_back(uint8_t(hash >> (8 * i)));
    }
    IDxcResult* made = NewResult(errors.empty() ? kOk : kFail, std::move(object), std::move(errors));
    if (!made) return kOutOfMemory;
    *result = made;
    return kOk;
  }
  HRESULT Disassemble(const DxcBuffer*, const Guid&, void** result) override {
    if (result) *result = nullptr;
    return kFail;
  }
};

}  // namespace

HRESULT StructuralCreateInstance(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return kFail;
  *out = nullptr;
  if (!(clsid == kClsidCompiler)) return kFail;
  auto* compiler = new (std::nothrow) StructuralCompiler();
  if (!compiler) return kOutOfMemory;
  const HRESULT hr = compiler->QueryInterface(iid, out);
  // Drops the creation reference: after a successful query the caller's is the only one left, and
  // after a refused one the compiler is freed.
  compiler->Release();
  return hr;
}

}  // namespace tb::dxc
