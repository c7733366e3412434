// Guest paths of the console's "game:" device to host files below the game
// data root.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "rex/filesystem.h"

namespace rex::filesystem {

namespace {

std::mutex g_root_mutex;
std::filesystem::path g_root;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// The parts of a relative guest path; nothing when a part would climb or
// name another root.
std::optional<std::vector<std::string>> split_parts(std::string_view path) {
  if (starts_with_ci(path, "game:")) {
    path.remove_prefix(5);
  } else if (starts_with_ci(path, "d:")) {
    path.remove_prefix(2);
  }
  if (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.remove_prefix(1);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("\\/", start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty part is a second root, a doubled separator or a trailing one.
    if (part.empty() || part == ".." || part.find(':') != std::string_view::npos ||
        part.find(char(0)) != std::string_view::npos)
      return std::nullopt;
    if (part != ".") parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// The entry of `dir` spelled like `name`, exactly or else ignoring case.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::path exact = dir / name;
  if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found && !ec)
    return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (iequals(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

bool is_below(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

bool GuestPathStaysInRoot(std::string_view guest_path) {
  const bool device = starts_with_ci(guest_path, "game:") || starts_with_ci(guest_path, "d:");
  if (!device && !guest_path.empty() && (guest_path.front() == '\\' || guest_path.front() == '/')) return false;
  return split_parts(guest_path).has_value();
}

void SetGameDataRoot(const std::filesystem::path& root) {
  std::lock_guard lock(g_root_mutex);
  g_root = root;
}

std::filesystem::path GameDataRoot() {
  std::lock_guard lock(g_root_mutex);
  return g_root;
}

std::optional<std::filesystem::path> MapGuestPath(const std::filesystem::path& root,
                                                  std::string_view guest_path) {
  if (root.empty()) return std::nullopt;
  auto parts = split_parts(guest_path);
  if (!parts) return std::nullopt;
  std::error_code ec;
  std::filesystem::path canonical_root = std::filesystem::canonical(root, ec);
  if (ec) return std::nullopt;
  std::filesystem::path at = canonical_root;
  for (const std::string& part : *parts) {
    auto next = find_entry(at, part);
    if (!next) return std::nullopt;
    at = *next;
  }
  // Links are followed, and must end inside the root.
  std::filesystem::path resolved = std::filesystem::canonical(at, ec);
  if (ec || !is_below(resolved, canonical_root)) return std::nullopt;
  return resolved;
}

std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path) {
  return MapGuestPath(GameDataRoot(), guest_path);
}

}  // namespace rex::filesystem
