// The launcher as it is built for a player, with the synthetic game's
// identity in place of the one a player's build is configured with:
//   tb-synthetic-launcher <identity file> [launcher options]
// The identity file holds "title_id = XXXXXXXX", "package_prefix = ..." and
// "default_xex_sha256 = ..." lines.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/launcher_main.h"
#include "app/paths.h"
#include "import/game_identity.h"

namespace {

bool read_identity(const char* path, tb::launcher::GameIdentity& id) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 3);
    if (key == "title_id") id.titleId = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
    if (key == "package_prefix") id.packagePrefix = value;
    if (key == "default_xex_sha256") id.expectedXexDigest = value;
  }
  return id.configured();
}

}  // namespace

int main(int argc, char** argv) {
  tb::launcher::GameIdentity id;
  if (argc < 2 || !read_identity(argv[1], id)) {
    std::fprintf(stderr, "usage: %s <identity file> [launcher options]\n", argv[0]);
    return 2;
  }
  tb::launcher::SetGameIdentity(id);
  std::vector<std::string> args(argv + 2, argv + argc);
  return tb::launcher::LauncherMain(tb::launcher::BuildPaths(), args, tb::launcher::WindowModes{});
}
