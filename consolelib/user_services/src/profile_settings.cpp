// Profile settings in a toml file per user: setting ids as keys.
#include <toml++/toml.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "consolelib/user_services.h"
#include "rex/logging.h"

namespace tb::user_services {
namespace {

namespace fs = std::filesystem;

std::mutex g_profile_mutex;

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

std::optional<ProfileSetting> setting_from(uint32_t id, const toml::node& node) {
  ProfileSetting s;
  s.id = id;
  switch (SettingType(id)) {
    case 1:
    case 2:
      if (auto v = node.value<int64_t>()) {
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
          const auto v = b.value<int64_t>();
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

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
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
  for (auto& s : ParseProfile(read_text(profile_path(xuid))))
    if (s.id == id) return s;
  return std::nullopt;
}

bool WriteProfileSetting(uint64_t xuid, const ProfileSetting& setting) {
  std::lock_guard lock(g_profile_mutex);
  const fs::path path = profile_path(xuid);
  toml::table doc;
  try {
    doc = toml::parse(read_text(path));
  } catch (const toml::parse_error&) {
    rex::GetLogger("system")->warn("Profile file {} does not parse; it is written anew", path.string());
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
  const std::string s = text.str();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const fs::path temporary = path.string() + ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << s;
    if (!out) return false;
  }
  fs::rename(temporary, path, ec);
  return !ec;
}

}  // namespace tb::user_services
