// Profile settings in a toml file per user: setting ids as keys.
#include <toml++/toml.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "consolelib/user_services.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/save_report.h"
#include "rex/settings_text.h"

namespace tb::user_services {
namespace {

namespace fs = std::filesystem;

std::mutex g_profile_mutex;

// What the player is told was not saved.
constexpr const char* kProfileName = "profile";

fs::path profile_path(uint64_t xuid) { return ContentRoot() / fmt::format("{:016X}", xuid) / "profile.toml"; }

std::optional<uint32_t> setting_id(std::string_view key) {
  if (key.size() < 3 || key.size() > 10 || key[0] != '0' || (key[1] != 'x' && key[1] != 'X')) return std::nullopt;
  uint32_t id = 0;
  for (char c : key.substr(2)) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    id = id << 4 | static_cast<uint32_t>(digit);
  }
  return id;
}

// The reader's own conversion of a float to an integer casts before it
// checks the range, so a float is taken only when it is a whole number an
// int64 holds.
std::optional<int64_t> integer_of(const toml::node& node) {
  if (const auto* f = node.as_floating_point()) {
    const double v = f->get();
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(v >= -kLimit && v < kLimit) || v != std::trunc(v)) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  return node.value<int64_t>();
}

std::optional<ProfileSetting> setting_from(uint32_t id, const toml::node& node) {
  ProfileSetting s;
  s.id = id;
  switch (SettingType(id)) {
    case 1:
    case 2:
      if (auto v = integer_of(node)) {
        s.integer = static_cast<uint64_t>(*v);
        s.present = true;
      }
      break;
    case 3:
    case 5:
      if (auto v = node.value<double>()) {
        s.real = *v;
        s.present = true;
      }
      break;
    case 6:
      if (const auto* array = node.as_array()) {
        for (const auto& b : *array) {
          const auto v = integer_of(b);
          if (!v || *v < 0 || *v > 255) return std::nullopt;
          if (s.bytes.size() == kProfileBlockLimit) break;  // the game's buffer holds no more
          s.bytes.push_back(static_cast<uint8_t>(*v));
        }
        s.present = true;
      }
      break;
    default:
      break;
  }
  if (!s.present) return std::nullopt;
  return s;
}

// Nothing when the file is there but cannot be read; a missing file is empty.
std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (fs::exists(path, ec) || ec) return std::nullopt;
    return std::string();
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

std::vector<ProfileSetting> ParseProfile(std::string_view text) {
  std::vector<ProfileSetting> settings;
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return settings;
  }
  for (const auto& [key, node] : doc) {
    const auto id = setting_id(key.str());
    if (!id) continue;
    if (auto s = setting_from(*id, node)) settings.push_back(std::move(*s));
  }
  return settings;
}

std::optional<ProfileSetting> ReadProfileSetting(uint64_t xuid, uint32_t id) {
  std::lock_guard lock(g_profile_mutex);
  for (auto& s : ParseProfile(read_text(profile_path(xuid)).value_or(std::string())))
    if (s.id == id) return s;
  return std::nullopt;
}

bool WriteProfileSetting(uint64_t xuid, const ProfileSetting& setting) {
  std::lock_guard lock(g_profile_mutex);
  auto log = rex::GetLogger("system");
  const fs::path path = profile_path(xuid);
  std::error_code made;
  fs::create_directories(path.parent_path(), made);
  // Every game of an installation writes this file: without the lock one's
  // read, change and replace would write back what it read before another
  // game's change (or its temporary be taken by the other's), and that
  // change would be lost.
  const rex::cvar::SettingsFolderLock folder_lock(path.parent_path());
  errno = 0;
  const auto original = read_text(path);
  if (!original) {
    const int cause = errno;
    log->error("Profile file {} cannot be read, so setting {:#010x} was not saved", path.string(), setting.id);
    rex::ReportNotSaved(kProfileName, path, cause);
    return false;
  }
  toml::table doc;
  try {
    doc = toml::parse(*original);
  } catch (const toml::parse_error& error) {
    // The player's file is kept aside before a fresh one takes its place.
    fs::path kept = path;
    kept += ".bak";
    if (!rex::filesystem::ReplaceFile(kept, *original)) {
      rex::ReportNotSaved(kProfileName, path, errno);
      log->error("Profile file {} is malformed and could not be kept aside, so setting {:#010x} was not saved",
                 path.string(), setting.id);
      return false;
    }
    log->warn("Profile file {} was malformed (line {}); kept it as {} and wrote it anew", path.string(),
              error.source().begin.line, kept.string());
  }
  const std::string key = fmt::format("0x{:08X}", setting.id);
  switch (SettingType(setting.id)) {
    case 1:
    case 2: doc.insert_or_assign(key, static_cast<int64_t>(setting.integer)); break;
    case 3:
    case 5: doc.insert_or_assign(key, setting.real); break;
    case 6: {
      toml::array bytes;
      for (uint8_t b : setting.bytes) bytes.push_back(static_cast<int64_t>(b));
      doc.insert_or_assign(key, std::move(bytes));
      break;
    }
    default: return false;
  }
  std::ostringstream text;
  text << doc << "\n";
  if (!rex::filesystem::ReplaceFile(path, text.str())) {
    const int cause = errno;
    log->error("Profile file {} could not be written ({}); it keeps its old settings", path.string(),
               rex::filesystem::WriteFailureText(cause));
    rex::ReportNotSaved(kProfileName, path, cause);
    return false;
  }
  rex::ReportSaved(kProfileName, path);
  return true;
}

}  // namespace tb::user_services
