/*
 * Makes a folder named from the process id and a counter, so that folders of one process and of
 * processes running side by side differ.
 */
#include "support/scratch_folder.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace tb::test {

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("tb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids come round again, so a folder left by an earlier run may bear this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // The error code form doesn't throw on a file system error, which in a destructor would end the
  // program.
  std::filesystem::remove_all(path_, error);
}

std::filesystem::path ScratchFolder::Write(const std::filesystem::path& relative,
                                           std::string_view bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string ScratchFolder::Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tb::test
