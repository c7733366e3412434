// Guest paths to host files: the runtime's "game:" device.
#include "consolelib/file_io.h"
#include "rex/filesystem.h"

namespace tb::fileio {

void SetGameDataRoot(const std::filesystem::path& root) { rex::filesystem::SetGameDataRoot(root); }

std::filesystem::path GameDataRoot() { return rex::filesystem::GameDataRoot(); }

std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path) {
  return rex::filesystem::MapGuestPath(guest_path);
}

}  // namespace tb::fileio
