// A small installation in a temporary folder (launcher, README, licences,
// game program, version file, logs, game data and saves) and release trees
// built beside it, for the updater's tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/paths.h"

namespace tb::test {

using FileTree = std::map<std::string, std::string>;  // relative path -> content

class InstallationFixture {
 public:
  // The installation lies in a folder of base (the temporary folder when empty).
  explicit InstallationFixture(const std::string& name, const std::filesystem::path& base = {});
  ~InstallationFixture();

  const tb::launcher::Paths& paths() const { return paths_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The installation's program files and data as first written.
  static FileTree OldInstallation();
  // A release tree of the given version (programs, README, licence, version file).
  static FileTree Release(const std::string& version);

  void WriteTree(const std::filesystem::path& base, const FileTree& files) const;
  // Every regular file below base, relative path -> content.
  static FileTree ReadTree(const std::filesystem::path& base);

 private:
  std::filesystem::path folder_;
  tb::launcher::Paths paths_;
};

}  // namespace tb::test
