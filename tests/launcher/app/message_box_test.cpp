// The launcher's boxes go to a dialog where a display is, unless
// TB_NO_DIALOGS asks for the terminal.
#include "app/message_box.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/environment_override.h"

namespace tb::launcher {
namespace {

using tb::test::EnvironmentOverride;

// A stand-in dialog program on the path notes that it was asked.
TEST(MessageBox, TheTerminalIsUsedWhenDialogsAreSwitchedOffEvenWithADisplay) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "message_box_dialogs";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "bin");
  const auto asked = folder / "asked";
  const auto zenity = folder / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\necho asked >> '" << asked.string() << "'\nexit 0\n";
  ::chmod(zenity.c_str(), 0755);
  const char* path = std::getenv("PATH");
  EnvironmentOverride search("PATH", (folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
  EnvironmentOverride display("DISPLAY", ":97");
  EnvironmentOverride wayland("WAYLAND_DISPLAY", std::nullopt);
  struct Case {
    const char* value;
    bool dialog;
  } cases[] = {{"1", false}, {"yes", false}, {"0", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::filesystem::remove(asked);
    EnvironmentOverride off("TB_NO_DIALOGS", std::string(c.value));
    EXPECT_TRUE(ShowMessageBox("Nothing to do.", BoxKind::Information, false));
    EXPECT_EQ(std::filesystem::exists(asked), c.dialog);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tb::launcher
