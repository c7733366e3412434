// Any bytes as a downloaded archive, unpacked as the updater unpacks one: the
// archive is written to a file and read back by the reader, which writes its
// entries below a folder of their own. Nothing may land outside that folder
// (no other path, no link), and an archive that unpacks gives exactly the
// files the in-memory walk saw, with their bytes and execute bits. The
// folders live in a temporary folder that is removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "update/zip_reader.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

void remove_root() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

const fs::path& root() {
  if (g_root.empty()) {
    char folder[] = "/tmp/tb_fuzz_zip_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_root = folder;
    std::atexit(remove_root);
  }
  return g_root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path archive = root() / "download.zip";
  const fs::path out = root() / "unpacked";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out);

  struct Seen {
    std::vector<uint8_t> bytes;
    bool executable = false;
  };
  std::map<std::string, Seen> files;
  std::string walk_error;
  bool walked = tb::launcher::WalkZip(
      std::span<const uint8_t>(data, size),
      [&](const tb::launcher::ZipEntryInfo& entry, std::vector<uint8_t>& bytes) {
        // Whatever reaches the writer must be a name that stays inside.
        if (!tb::launcher::IsSafeZipName(entry.name)) __builtin_trap();
        if (!entry.folder) files[entry.name] = {bytes, entry.executable};
        return true;
      },
      walk_error);

  if (!tb::launcher::WriteWholeFile(archive, std::span<const uint8_t>(data, size))) std::abort();
  std::string error;
  bool unpacked = tb::launcher::ZipReader(archive, out, error);
  if (!unpacked && error.empty()) __builtin_trap();  // a failure says why

  // Only the archive and the unpacked folder's own tree are there.
  for (auto it = fs::recursive_directory_iterator(root(), ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (it->is_symlink()) __builtin_trap();
    if (p == archive || p == out) continue;
    auto rel = p.lexically_relative(out);
    if (rel.empty() || *rel.begin() == "..") __builtin_trap();
  }
  if (unpacked) {
    if (!walked) __builtin_trap();
    for (const auto& [name, seen] : files) {
      std::vector<uint8_t> back;
      fs::path file = out / fs::path(name);
      if (!tb::launcher::ReadWholeFile(file, back) || back != seen.bytes) __builtin_trap();
      if (seen.executable && (fs::status(file).permissions() & fs::perms::owner_exec) == fs::perms::none)
        __builtin_trap();
    }
  }
  fs::remove_all(out, ec);
  return 0;
}
