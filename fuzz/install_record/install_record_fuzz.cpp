// Input: one byte of which companions exist, then the swap record's text
// and, after a NUL byte, the text of the record of the folders the update
// made. The installation lies in a temporary folder beside a file and an
// empty folder that must survive; the start-up repair reads both records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/paths.h"
#include "app/setup_log.h"
#include "platform/named_mutex.h"
#include "update/install.h"

namespace {

namespace fs = std::filesystem;

// Stays empty until the first valid input picks the folder, so emptiness also marks setup as not
// yet done.
fs::path g_root;

void remove_root() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the repair reads it.
  std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  if (g_root.empty()) {
    const fs::path shm = "/dev/shm";
    // The process id keeps fuzzers running side by side out of each other's folders.
    g_root = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) / ("tb-fuzz-record-" + std::to_string(::getpid()));
    std::atexit(remove_root);
    tb::launcher::platform::SetLockFolder(g_root / "locks");
  }
  const fs::path install = g_root / "install";
  std::error_code ec;
  // Files left by the previous input would otherwise change what this one's repair finds.
  fs::remove_all(install, ec);
  const fs::path outside = g_root / "outside.txt";
  write(outside, "keep");
  const fs::path outside_folder = g_root / "outside_folder";
  fs::create_directories(outside_folder);
  fs::create_directories(install / "licenses" / "empty");
  const char* files[] = {"Tamberlyn Q88", "resources/runtime/Tamberlyn Q88", "resources/runtime/version.txt",
                         "README.txt"};
  for (size_t i = 0; i < std::size(files); ++i) {
    const fs::path target = install / files[i];
    // File i owns bits 2i and 2i+1. With 0x09, bit 0 gives file 0 an .update-new and bit 3 gives
    // file 1 an .update-old.
    if (data[0] & (1u << (2 * i))) write(target.string() + ".update-new", "new");
    if (data[0] & (2u << (2 * i))) write(target.string() + ".update-old", "old");
    // Files 0 and 2 exist under their own names; 1 and 3 have at most companions, so the repair
    // meets both cases.
    if (i % 2 == 0) write(target, "current");
  }
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = text.find('\0');
  write(install / "resources" / ".update-swap", text.substr(0, split));
  // Without a NUL, the whole text is the swap record and no folder record exists. A NUL at the
  // very end writes an empty one.
  if (split != std::string::npos) write(install / "resources" / ".update-folders", text.substr(split + 1));
  const tb::launcher::Paths paths = tb::launcher::BuildPathsFor(install / "Tamberlyn Q88");
  tb::launcher::platform::NamedMutex lock;
  tb::launcher::LockAndRepair(paths, lock, tb::launcher::InstallationWork::Repair, {}, {});
  tb::launcher::SetLogFolder({});
  // A missing file reads as an empty string, so deletion trips this check just as changed text
  // does.
  if (read(outside) != "keep" || !fs::is_directory(outside_folder)) __builtin_trap();
  for (auto it = fs::recursive_directory_iterator(g_root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The setup above makes no links, and the walk does not follow them, so a link is reported
    // itself.
    if (it->is_symlink()) __builtin_trap();
  }
  return 0;
}
