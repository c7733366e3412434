// Input: the arguments, separated by NUL bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  const tb::launcher::CommandLine line = tb::launcher::ParseCommandLine(args);
  if (!line.unknownOption.empty() && line.unknownOption[0] != '-') __builtin_trap();
  // Everything after the first "--" goes on as it is, at the end; a "--"
  // taken as --package's (or another option's) value is no such end.
  size_t rest = args.size();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      rest = i + 1;
      break;
    }
    const bool takes_value = arg == "--package" || arg == "--extras" || arg == "--saves-folder" ||
                             arg == "--shortcut-folder";
    if (takes_value && i + 1 < args.size()) ++i;
  }
  const size_t after = args.size() - rest;
  const auto& on = line.options.passThrough;
  if (on.size() < after || !std::equal(args.begin() + static_cast<long>(rest), args.end(), on.end() - static_cast<long>(after)))
    __builtin_trap();
  for (size_t i = 0; i + after < on.size(); ++i) {
    // Before it only game settings (--name=value) start with a dash on their way on.
    const std::string& arg = on[i];
    if (!arg.empty() && arg[0] == '-' && (arg.size() < 4 || arg.compare(0, 2, "--") != 0 || arg.find('=') <= 2))
      __builtin_trap();
  }
  if (on.size() > args.size()) __builtin_trap();
  return 0;
}
