// Reads the input as the saves-location file: the result is one line of
// UTF-8 with nothing trimmable left at its end, and the launcher's reader
// finds the same saves folder in it as the game program's.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/paths.h"
#include "tb_app/saves_location.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path top;
  fs::path runtime;
  Setup() {
    const fs::path shm = "/dev/shm";
    top = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
          ("tb-fuzz-saves-" + std::to_string(::getpid()));
    runtime = top / "resources" / "runtime";
    fs::create_directories(runtime);
  }
  ~Setup() {
    std::error_code error;
    fs::remove_all(top, error);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  {
    std::ofstream out(setup.top / "resources" / "userdata-location.txt",
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string line = tb::ReadSavesLocation(setup.runtime).string();
  if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos) std::abort();
  if (!line.empty() && line.back() == ' ') std::abort();
  if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0 &&
      (size < 6 || std::string_view(reinterpret_cast<const char*>(data), 3) != "\xEF\xBB\xBF"))
    std::abort();  // a mark survives only behind another one
  if (tb::SavesFolder(setup.runtime) != tb::launcher::ResolveSavesFolder(setup.top / "resources")) std::abort();
  tb::MissingSavesFolderMessage(setup.runtime);
  return 0;
}
