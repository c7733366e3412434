// Guest paths to host files: the runtime's "game:" device, and the devices
// that open save contents make.
#include <strings.h>

#include "consolelib/file_io.h"
#include "consolelib/user_services.h"
#include "rex/filesystem.h"

namespace tb::fileio {
namespace {

bool game_device(std::string_view device) {
  const auto is = [&](const char* name) {
    return device.size() == std::char_traits<char>::length(name) &&
           ::strncasecmp(device.data(), name, device.size()) == 0;
  };
  return is("game") || is("d");
}

}  // namespace

void SetGameDataRoot(const std::filesystem::path& root) { rex::filesystem::SetGameDataRoot(root); }

std::filesystem::path GameDataRoot() { return rex::filesystem::GameDataRoot(); }

std::optional<std::filesystem::path> MapContentPath(std::string_view guest_path) {
  const size_t colon = guest_path.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view device = guest_path.substr(0, colon);
  if (game_device(device)) return std::nullopt;
  std::string_view name = guest_path.substr(colon + 1);
  if (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  // One plain name: the content's folder is all the device holds.
  if (!user_services::ValidContentName(name) || name == ".") return std::nullopt;
  const auto folder = user_services::MountedContentFolder(device);
  if (!folder) return std::nullopt;
  return *folder / std::string(name);
}

std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path) {
  const size_t colon = guest_path.find(':');
  if (colon == std::string_view::npos || game_device(guest_path.substr(0, colon)))
    return rex::filesystem::MapGuestPath(guest_path);
  const auto path = MapContentPath(guest_path);
  if (!path) return std::nullopt;
  // A link in the content's folder must end there too.
  std::error_code ec;
  const auto folder = std::filesystem::canonical(path->parent_path(), ec);
  if (ec) return std::nullopt;
  const auto resolved = std::filesystem::canonical(*path, ec);
  if (ec || resolved.parent_path() != folder) return std::nullopt;
  return resolved;
}

}  // namespace tb::fileio
