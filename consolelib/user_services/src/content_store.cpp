// Content stored per user below the content root, each whole file written
// through a temporary file and a rename.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "consolelib/file_io.h"
#include "consolelib/user_services.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/save_report.h"

namespace tb::user_services {
namespace {

namespace fs = std::filesystem;

// The longest name the console's 42-byte fields carry with their terminator.
constexpr size_t kNameLimit = 41;

std::mutex g_root_mutex;
// Empty means the default folder, so setting an empty root goes back to it.
fs::path g_root;

// Sixteen hex digits with leading zeros, so each id has one fixed-width folder name: the local
// player's is E000000000000001.
fs::path user_folder(uint64_t xuid) { return ContentRoot() / fmt::format("{:016X}", xuid); }

}  // namespace

void SetContentRoot(const fs::path& root) {
  std::lock_guard lock(g_root_mutex);
  g_root = root;
}

fs::path ContentRoot() {
  std::lock_guard lock(g_root_mutex);
  if (g_root.empty()) return rex::filesystem::GetUserFolder() / "tamberlyn-q88" / "content";
  return g_root;
}

bool ValidContentName(std::string_view name) {
  if (name.empty() || name.size() > kNameLimit || name == "." || name == "..") return false;
  // Two dots are refused anywhere, so "a..b" fails as well as a plain parent reference.
  if (name.find("..") != std::string_view::npos) return false;
  // Read as unsigned, so bytes from 0x80 up are not taken for negative values and refused as
  // control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

std::optional<fs::path> ContentFolder(uint64_t xuid, std::string_view content) {
  // Every read, write and delete of a content gets its path here, so an invalid name never becomes
  // part of one.
  if (!ValidContentName(content)) return std::nullopt;
  return user_folder(xuid) / std::string(content);
}

bool WriteContentFile(uint64_t xuid, std::string_view content, std::string_view file,
                      const std::vector<uint8_t>& bytes) {
  const auto folder = ContentFolder(xuid, content);
  if (!folder || !ValidContentName(file)) {
    rex::GetLogger("system")->warn("Content name refused: \"{}\" / \"{}\"", content, file);
    return false;
  }
  std::error_code ec;
  fs::create_directories(*folder, ec);
  const fs::path target = *folder / std::string(file);
  // A temporary of this program's own: another game saving the same file
  // at once writes its own.
  const fs::path temporary = fileio::WritingTemporary(target);
  {
    // Cleared so that the cause reported below cannot be left over from an earlier call.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes the buffered bytes out now, so that a full disk shows in the test below instead of at
    // the close, where it would go unnoticed.
    out.flush();
    if (!out) {
      // Kept before the logging and the remove, either of which may change errno. The target has
      // not been touched yet, so an earlier save survives this failure.
      const int cause = errno;
      rex::GetLogger("system")->error("Content file {} could not be written: {}", temporary.string(),
                                      std::strerror(cause));
      fs::remove(temporary, ec);
      rex::ReportNotSaved(kSavedGameName, target, cause);
      return false;
    }
  }
  // The bytes reach the disk before the rename makes them the file.
  if (FILE* f = std::fopen(temporary.c_str(), "rb")) {
    ::fsync(fileno(f));
    std::fclose(f);
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    // Taken first because the remove below reuses ec and would overwrite the reason the rename
    // failed.
    const int cause = ec.value();
    rex::GetLogger("system")->error("Content file {} could not be put in place: {}", target.string(), ec.message());
    fs::remove(temporary, ec);
    rex::ReportNotSaved(kSavedGameName, target, cause);
    return false;
  }
  rex::ReportSaved(kSavedGameName, target);
  return true;
}

std::optional<std::vector<uint8_t>> ReadContentFile(uint64_t xuid, std::string_view content,
                                                    std::string_view file, size_t expected) {
  const auto folder = ContentFolder(xuid, content);
  if (!folder || !ValidContentName(file)) return std::nullopt;
  const fs::path path = *folder / std::string(file);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || (expected != 0 && size != expected)) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken fails here. An empty file passes and gives an
  // empty vector, which is distinct from nothing.
  if (!in) return std::nullopt;
  return bytes;
}

std::vector<std::string> ListContents(uint64_t xuid) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec given, a user folder that does not exist yet yields an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(user_folder(xuid), ec)) {
    const std::string name = entry.path().filename().string();
    // Folders whose names break the content rules are skipped, which keeps each name short enough
    // for the descriptor fields put_contents fills.
    if (entry.is_directory() && ValidContentName(name)) names.push_back(name);
  }
  // Directory order is unspecified; sorting gives the game the same order at each enumeration.
  std::sort(names.begin(), names.end());
  return names;
}

bool DeleteContent(uint64_t xuid, std::string_view content) {
  const auto folder = ContentFolder(xuid, content);
  if (!folder) return false;
  std::error_code ec;
  // remove_all returns the number of entries removed, so a missing folder gives 0 and false. On an
  // error it returns the largest value, which is above 0, so ec has to be tested too.
  return fs::remove_all(*folder, ec) > 0 && !ec;
}

}  // namespace tb::user_services
