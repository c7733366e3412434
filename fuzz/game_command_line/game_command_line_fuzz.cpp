// Input: the arguments after the program's name, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../fuzz_flags.h"
#include "rex/cvar.h"

namespace {

// Splits the input into arguments, passes them to Init, then checks the positionals and that each
// setting accepts its own text unchanged. The static Setup is built once, so setting values can
// carry over between inputs.
struct Setup {
  fuzz::FuzzFlags flags;
  Setup() { fuzz::QuietLogging(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 4096) return 0;
  rex::cvar::testing::ClearPendingValues();
  std::vector<std::string> args = {"tb"};
  // Opens the first argument, so bytes are never appended to "tb"; a, NUL, b gives tb, a, b.
  args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const std::vector<std::string> positional = rex::cvar::Init(static_cast<int>(argv.size()), argv.data());
  // Positional arguments come back in their order, each one of the input.
  size_t at = 1;
  for (const std::string& p : positional) {
    while (at < args.size() && args[at] != p) ++at;
    if (at == args.size()) __builtin_trap();
    // Stepping past the match makes a repeated positional need a second occurrence in the input.
    ++at;
  }
  for (const char* name : {"on", "count", "scale", "text"}) {
    auto value = rex::cvar::GetFlagByName(name);
    if (!value || !rex::cvar::SetFlagByName(name, *value) || rex::cvar::GetFlagByName(name) != value) __builtin_trap();
  }
  return 0;
}
