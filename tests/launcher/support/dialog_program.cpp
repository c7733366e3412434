#include "launcher/support/dialog_program.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace tb::launcher::test {

namespace {

std::string search_path_with(const std::filesystem::path& bin) {
  const char* path = std::getenv("PATH");
  return bin.string() + ":" + (path ? path : "/usr/bin:/bin");
}

}  // namespace

DialogProgram::DialogProgram(const std::filesystem::path& bin, const std::string& script)
    : bin_(bin),
      search_("PATH", search_path_with(bin)),
      display_("DISPLAY", ":97"),
      wayland_("WAYLAND_DISPLAY", std::nullopt),
      dialogs_("TB_NO_DIALOGS", std::nullopt) {
  std::filesystem::create_directories(bin_);
  Write(script);
}

void DialogProgram::Write(const std::string& script) const {
  // A new file, not the old one rewritten: a program still running keeps its text.
  std::filesystem::remove(path());
  std::ofstream(path()) << "#!/bin/sh\n" << script;
  ::chmod(path().c_str(), 0755);
}

}  // namespace tb::launcher::test
