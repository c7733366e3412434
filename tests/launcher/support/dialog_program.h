// A display's dialog program for a test: a shell script of the test's own,
// found first on the path, with a display named and dialogs on, while the
// object lives.
#pragma once

#include <filesystem>
#include <string>

#include "support/environment_override.h"

namespace tb::launcher::test {

class DialogProgram {
 public:
  // The program goes in `bin`, made if it is not there; `script` is its body
  // after the "#!/bin/sh" line.
  DialogProgram(const std::filesystem::path& bin, const std::string& script);
  DialogProgram(const DialogProgram&) = delete;
  DialogProgram& operator=(const DialogProgram&) = delete;

  // The next dialog runs this body instead.
  void Write(const std::string& script) const;
  std::filesystem::path path() const { return bin_ / "zenity"; }

 private:
  std::filesystem::path bin_;
  tb::test::EnvironmentOverride search_;
  tb::test::EnvironmentOverride display_;
  tb::test::EnvironmentOverride wayland_;
  tb::test::EnvironmentOverride dialogs_;
};

}  // namespace tb::launcher::test
