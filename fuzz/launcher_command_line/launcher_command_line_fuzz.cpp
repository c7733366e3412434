// Input: the arguments, separated by NUL bytes.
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
  for (const std::string& arg : line.options.passThrough) {
    // Only game settings (--name=value) start with a dash on their way on.
    if (!arg.empty() && arg[0] == '-' && (arg.size() < 4 || arg.compare(0, 2, "--") != 0 || arg.find('=') <= 2))
      __builtin_trap();
  }
  if (line.options.passThrough.size() > args.size()) __builtin_trap();
  return 0;
}
