// Any text, read as the release check reads an answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/json_reader.h"

namespace {

// Walks the tree so every stored value is touched.
size_t visit(const tb::launcher::JsonValue& value) {
  size_t count = 1 + value.string.size();
  for (const auto& element : value.elements) count += visit(element);
  for (const auto& member : value.members) count += member.key.size() + visit(member.value);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tb::launcher::JsonValue root;
  if (tb::launcher::ParseJson(text, root)) {
    visit(root);
    (void)root.GetString("tag_name");
  }
  return 0;
}
