// Settings given as command-line options and in the environment.
#include <unistd.h>

#include <cctype>

#include "registry_internal.h"

// Turns command-line arguments and environment variables into setting values, handing each name
// and text to detail::ApplyGiven with its source, which the registry uses to rank competing
// values. Arguments that are not options go back to the caller in their order. No value is checked
// here, and a name that fits no setting is still passed on, since the setting may register later.
extern char** environ;

namespace rex::cvar {
namespace {

using detail::Source;

constexpr std::string_view kCommandLine = "Command line";

}  // namespace

std::vector<std::string> Init(int argc, const char* const* argv) {
  std::vector<std::string> positional;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    // "-v", "-" and an empty argument are positional; a lone "--" is swallowed once and makes even
    // a later "--name" positional.
    if (options_ended || arg.size() < 3 || arg.substr(0, 2) != "--") {
      if (!options_ended && arg == "--") {
        options_ended = true;
        continue;
      }
      positional.emplace_back(arg);
      continue;
    }
    const std::string_view body = arg.substr(2);
    const size_t equals = body.find('=');
    if (equals == 0) {
      positional.emplace_back(arg);
      continue;
    }
    if (equals != std::string_view::npos) {
      detail::ApplyGiven(body.substr(0, equals), body.substr(equals + 1), Source::kCommandLine, kCommandLine);
      continue;
    }
    // "--name value" for settings that take a value; a bare "--name" turns a
    // bool (or a setting not registered yet) on.
    const auto type = detail::TypeOf(body);
    const std::string_view next = i + 1 < argc && argv[i + 1] ? argv[i + 1] : "";
    // The type decides whether the next word belongs to the option: for a registered Int32,
    // "--width 5" uses the 5 and skips it, and "--width -5" works too. If width is not registered
    // yet, it gets "true" and the 5 becomes positional.
    if (type && *type != FlagType::Bool && i + 1 < argc && next.substr(0, 2) != "--") {
      detail::ApplyGiven(body, next, Source::kCommandLine, kCommandLine);
      ++i;
    } else {
      detail::ApplyGiven(body, "true", Source::kCommandLine, kCommandLine);
    }
  }
  return positional;
}

void ApplyEnvironment() {
  constexpr std::string_view kPrefix = "REX_";
  for (char** variable = environ; variable && *variable; ++variable) {
    const std::string_view text = *variable;
    if (text.substr(0, kPrefix.size()) != kPrefix) continue;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == kPrefix.size()) continue;
    std::string name(text.substr(kPrefix.size(), equals - kPrefix.size()));
    // Setting names are matched in lower case, so REX_LOG_LEVEL=2 gives log_level the text "2".
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string where = "Environment variable " + std::string(text.substr(0, equals));
    detail::ApplyGiven(name, text.substr(equals + 1), Source::kEnvironment, where);
  }
}

}  // namespace rex::cvar
