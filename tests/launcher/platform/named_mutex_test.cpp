#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tb::launcher::platform {
namespace {

namespace fs = std::filesystem;

class LockFolderTest : public ::testing::Test {
 protected:
  LockFolderTest() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_ = v;
    SetLockFolder({});
  }
  ~LockFolderTest() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> saved_;
};

// The runtime folder when it is a real, absolute folder of this user; else
// the private folder in /tmp, made with no access for others.
TEST_F(LockFolderTest, RuntimeFolderOrThePrivateOne) {
  const fs::path own = "/tmp/tamberlyn-q88-" + std::to_string(::getuid());
  const fs::path here = fs::temp_directory_path() / ("tb-lock-folder-" + std::to_string(::getpid()));
  fs::create_directories(here);
  struct Case {
    std::optional<std::string> runtime;
    fs::path folder;
  };
  const Case cases[] = {
      {here.string(), here},
      {std::nullopt, own},
      {"relative/run", own},
      {(here / "missing").string(), own},
  };
  for (const Case& c : cases) {
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(LockFolder(), c.folder) << c.runtime.value_or("(unset)");
  }
  fs::remove_all(here);
}

}  // namespace
}  // namespace tb::launcher::platform
