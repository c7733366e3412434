/*
 * Turns events rendered as XML into short ASCII log lines. log_windows_events pulls events from
 * the source one at a time, has BuildEventLine flatten them, and logs the lines that contain the
 * filter text until eight are written or the source ends. The XML is searched as plain text and
 * not parsed, so the code depends on single-quoted attributes and on the exact tag spellings it
 * looks for.
 */
#include "tb_app/event_log_reader.h"

#include <cstdint>

#include "rex/logging.h"

namespace tb {
namespace {

constexpr size_t kValueLimit = 160;
// Tested before a value is added, so the last one may pass it: 899 plus " | ", 160 characters and
// "..." makes 1065.
constexpr size_t kLineDataLimit = 899;

// Characters beyond ASCII become "?", one per character (not per byte).
std::string ascii_only(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    // The lead byte gives the length, so C3 A9 becomes one "?". A stray continuation byte counts
    // as one character, and a sequence cut off at the end just ends the loop.
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A 4-byte character is two UTF-16 units, and so two marks.
    out += len == 4 ? "??" : "?";
    i += len;
  }
  return out;
}

// Characters count as UTF-16 units do, for the cut of long values.
size_t char_count(std::string_view ascii) { return ascii.size(); }

spdlog::logger* core() {
  rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw("core");
}

}  // namespace

std::string ReadEventXmlAttribute(std::string_view xml, std::string_view tag, std::string_view name) {
  size_t at = xml.find(tag);
  if (at == std::string_view::npos) return {};
  std::string key = std::string(name) + "='";
  // Searching from the tag on skips attributes of the same name that come before it.
  size_t attr = xml.find(key, at);
  if (attr == std::string_view::npos) return {};
  size_t begin = attr + key.size();
  size_t end = xml.find('\'', begin);
  return ascii_only(xml.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

std::string BuildEventLine(std::string_view xml) {
  std::string id;
  if (size_t at = xml.find("<EventID>"); at != std::string_view::npos) {
    size_t begin = at + 9;
    size_t end = xml.find('<', begin);
    id = ascii_only(xml.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
  }
  std::string provider = ReadEventXmlAttribute(xml, "<Provider", "Name");
  std::string time = ReadEventXmlAttribute(xml, "<TimeCreated", "SystemTime");
  std::string line = time + " " + provider + " event " + id + ":";

  size_t at = xml.find("<Data");
  while (at != std::string_view::npos && char_count(line) <= kLineDataLimit) {
    size_t next_from = at + 1;
    size_t close = xml.find('>', at);
    // A '/' before the '>' marks a self-closed tag without a value; looking for "</Data>" from
    // there would take in the next tag's text.
    if (close != std::string_view::npos && xml[close - 1] != '/') {
      size_t end = xml.find("</Data>", close);
      if (end == std::string_view::npos) break;
      std::string value = ascii_only(xml.substr(close + 1, end - close - 1));
      if (value.size() > kValueLimit) value = value.substr(0, kValueLimit) + "...";
      if (!value.empty()) line += " | " + value;
    }
    at = xml.find("<Data", next_from);
  }
  return line;
}

int log_windows_events(const EventSource& source, const char* filter, const char* empty_word) {
  int logged = 0;
  std::string_view wanted = filter ? filter : "";
  while (logged < kMaxEventLines) {
    std::optional<std::string> xml = source();
    if (!xml) break;
    std::string line = xml->empty() ? std::string() : BuildEventLine(*xml);
    if (line.empty()) continue;
    // A null filter takes every event. Skipped events do not count towards kMaxEventLines, so the
    // loop reads on past them.
    if (filter && (line.size() < wanted.size() || line.find(wanted) == std::string::npos)) continue;
    if (auto* log = core()) log->info("System log: {}", line);
    ++logged;
  }
  if (logged == 0)
    if (auto* log = core()) log->info("System log: no matching {} entries in the last 7 days", empty_word);
  return logged;
}

}  // namespace tb
