/*
 * Turns the raw bytes of a version file and the text of /proc/cpuinfo into short strings for
 * display. Both functions take a bounded piece of the input and pass it through one shared
 * trimming helper; the caller does the file reading.
 */
#include "tb_native_menu/pc_texts.h"

#include <algorithm>

namespace tb::menu {
namespace {

std::string trimmed_right(std::string text, std::string_view junk) {
  const size_t end = text.find_last_not_of(junk);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

std::string VersionFromFileBytes(std::string_view bytes) {
  std::string text = trimmed_right(std::string(bytes.substr(0, 31)), "\r\n ");
  return text.empty() ? std::string() : "v" + text;
}

std::string CpuNameFromCpuinfo(std::string_view text) {
  // x86 names it "model name"; other processors have "Hardware" or "cpu model".
  for (std::string_view key : {"model name", "Hardware", "cpu model"}) {
    // The whole text is searched for one key before the next is tried, so a "model name" line wins
    // over an earlier "Hardware" line. A matching line with no colon or a blank value doesn't end
    // the search.
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      if (line.substr(0, key.size()) != key) continue;
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string value(line.substr(colon + 1));
      value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
      value = trimmed_right(value.substr(0, 255), " \t\r");
      if (!value.empty()) return value;
    }
  }
  return "unknown";
}

}  // namespace tb::menu
