// Settings given as command-line options and in the environment.
#include <unistd.h>

#include <cctype>

#include "registry_internal.h"
#include "rex/logging.h"

extern char** environ;

namespace rex::cvar {
namespace {

using detail::ApplyResult;
using detail::Source;

void apply_or_keep(std::string_view name, std::string_view text, Source source) {
  // The logger is held by name outside any case label: a temporary destroyed
  // inside a switch case is reported as used out of its scope under the
  // address sanitizer (seen with clang's fuzzing build).
  const ApplyResult result = detail::ApplyText(name, text, source);
  if (result == ApplyResult::kUnknown) {
    detail::KeepPending(name, text, source);
  } else if (result == ApplyResult::kRefused) {
    const auto log = GetLogger("core");
    log->warn("Setting {}: the value \"{}\" was refused", name, text);
  }
}

}  // namespace

std::vector<std::string> Init(int argc, const char* const* argv) {
  std::vector<std::string> positional;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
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
      apply_or_keep(body.substr(0, equals), body.substr(equals + 1), Source::kCommandLine);
      continue;
    }
    // "--name value" for settings that take a value; a bare "--name" turns a
    // bool (or a setting not registered yet) on.
    const auto type = detail::TypeOf(body);
    const std::string_view next = i + 1 < argc && argv[i + 1] ? argv[i + 1] : "";
    if (type && *type != FlagType::Bool && i + 1 < argc && next.substr(0, 2) != "--") {
      apply_or_keep(body, next, Source::kCommandLine);
      ++i;
    } else {
      apply_or_keep(body, "true", Source::kCommandLine);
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
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    apply_or_keep(name, text.substr(equals + 1), Source::kEnvironment);
  }
}

}  // namespace rex::cvar
