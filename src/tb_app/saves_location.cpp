// The saves folder and the settings file. The location file's first line is
// read leniently (byte-order mark, CR LF, trailing spaces) but never guessed
// at: a line that is not UTF-8, or no path at all, means no folder is
// recorded. The launcher reads the file by the same rule.
#include "tb_app/saves_location.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "rex/utf8.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// The longest path the system takes; a longer line is not a location.
constexpr size_t kLongestPath = 4095;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool InRuntimeFolder(const fs::path& program_folder) {
  const std::string name = program_folder.filename().string();
  if (name.size() != 7) return false;
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "runtime";
}

fs::path BaseFolder(const fs::path& program_folder) {
  return InRuntimeFolder(program_folder) ? program_folder.parent_path() : program_folder;
}

fs::path ReadSavesLocation(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return {};
  std::ifstream in(BaseFolder(program_folder) / "userdata-location.txt", std::ios::binary);
  if (!in) return {};
  // Enough for a mark, the longest path and the byte that ends its line.
  std::string text(kByteOrderMark.size() + kLongestPath + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  std::string_view line = text;
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.size() > kLongestPath) return {};
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.empty() || line.find('\0') != std::string_view::npos || !rex::IsValidUtf8(line)) return {};
  return fs::path(std::string(line));
}

fs::path SavesFolder(const fs::path& program_folder) {
  fs::path recorded = ReadSavesLocation(program_folder);
  if (recorded.empty()) return BaseFolder(program_folder) / "userdata";
  // Taken against the base folder rather than whatever the current folder
  // happens to be, so every use finds the same place.
  if (recorded.is_relative()) return BaseFolder(program_folder) / recorded;
  return recorded;
}

fs::path SettingsFilePath(const fs::path& program_folder) {
  if (InRuntimeFolder(program_folder)) return SavesFolder(program_folder) / "tb.toml";
  return program_folder / "tb.toml";
}

std::optional<std::string> MissingSavesFolderMessage(const fs::path& program_folder) {
  if (ReadSavesLocation(program_folder).empty()) return std::nullopt;
  const fs::path folder = SavesFolder(program_folder);
  std::error_code error;
  if (fs::is_directory(folder, error) && !error) return std::nullopt;
  return "Tamberlyn Q88 can't find your saves and settings folder:\n\n" + folder.string() +
         "\n\nConnect the drive it is on, or start " + LauncherName(program_folder) +
         " and choose another folder in its setup.";
}

std::string LauncherName(const fs::path& program_folder) {
  if (!InRuntimeFolder(program_folder)) return "the launcher, \"Tamberlyn Q88\",";
  return "the launcher, \"" + (BaseFolder(program_folder).parent_path() / "Tamberlyn Q88").string() + "\",";
}

}  // namespace tb
