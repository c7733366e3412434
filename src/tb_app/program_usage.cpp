/*
 * Builds the --help text and warns of given names that no setting took. AsksForUsage looks only at
 * the arguments and ProgramUsage only at the lists handed to it, so both work without the
 * registry. WarnUnknownOptions instead asks rex::cvar for the settings and the unclaimed values as
 * they stand at the call, so it belongs after the settings are registered and the values read.
 */
#include "tb_app/program_usage.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "rex/logging.h"
#include "rex/ui/keybinds.h"

namespace tb {
namespace {

// Bounds are held as doubles for whole-number settings too; the cast shows 60.0 as 60, where
// std::to_string of the double gives 60.000000.
std::string bound(const rex::cvar::FlagInfo& s, double value) {
  return s.type == rex::cvar::FlagType::Double ? fmt::format("{}", value)
                                               : std::to_string(static_cast<long long>(value));
}

// The value's form as the option shows it: the texts it takes, or its kind
// with its bounds.
std::string value_kind(const rex::cvar::FlagInfo& s) {
  // Allowed texts win over the type and its bounds. An empty text is shown as a pair of quotes,
  // which also keeps `kind` non-empty so that the next text gets its bar: an empty text and "a"
  // give ""|a.
  if (!s.allowed.empty()) {
    std::string kind;
    for (const std::string& text : s.allowed) kind += (kind.empty() ? "" : "|") + (text.empty() ? "\"\"" : text);
    return kind;
  }
  std::string kind;
  switch (s.type) {
    case rex::cvar::FlagType::Bool:
      return "true|false";
    case rex::cvar::FlagType::String:
      return "text";
    case rex::cvar::FlagType::Double:
      kind = "number";
      break;
    default:
      kind = "whole number";
  }
  // Bounds appear only when both are set, as in "whole number from 1 to 8"; a single one is left
  // out.
  if (s.min && s.max) kind += " from " + bound(s, *s.min) + " to " + bound(s, *s.max);
  return kind;
}

// The same name but for the letter case of ASCII letters.
bool same_letters(std::string_view a, std::string_view b) {
  // Folded by hand so that the locale plays no part and bytes above 0x7F, which may be negative as
  // char, stay as they are.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Words of the text in lines of at most `width` columns after `indent`.
std::string wrapped(std::string_view words, size_t width, std::string_view indent) {
  std::string text, line;
  for (;;) {
    const size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    // The 1 is the blank that would join the word. At width 10, "Alpha Beta" fits exactly and
    // "Gamma" starts a new line. A word longer than the width gets a line of its own, uncut. The
    // indent is not counted, so 76 with two blanks reaches column 78.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += std::string(indent) + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  if (!line.empty()) text += std::string(indent) + line + "\n";
  return text;
}

}  // namespace

bool AsksForUsage(const std::vector<std::string>& arguments) {
  // Starts at 1 to pass over the program's own name. Only whole arguments match, so --help=1 does
  // not count, while a --help standing where a setting's value would be does.
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--") return false;
    if (arguments[i] == "--help" || arguments[i] == "-h") return true;
  }
  return false;
}

std::string ProgramUsage(const std::vector<rex::cvar::FlagInfo>& settings,
                         const std::vector<rex::cvar::OldName>& old_names) {
  std::string text =
      "Usage: \"Tamberlyn Q88\" [--name=value ...]\n"
      "\n"
      "The game program. It runs the game imported into resources/assets (or the folder\n"
      "--game_data_root names). Each setting below is read from resources/userdata/tb.toml;\n"
      "--name=value (or --name value; a bare --name sets a true|false setting to true)\n"
      "overrides it for this run, as does the environment variable REX_<NAME>.\n"
      "A true|false setting also takes yes|no, on|off and 1|0, in any letter case.\n"
      "A value a setting does not take, or one outside its bounds, is named in a warning\n"
      "with what the setting takes and the value used; an option, or a key of the settings\n"
      "file, that names no setting is reported and has no effect.\n"
      "  -h, --help    print this text and exit\n";
  // Categories in the order their first setting came.
  std::vector<std::string> order;
  // The map sorts by name, hence the separate `order`. Its pointers lead into `settings`, which
  // outlives them.
  std::map<std::string, std::vector<const rex::cvar::FlagInfo*>> by_category;
  for (const auto& s : settings) {
    // Skipped before the category is touched, so a category with only internal settings gets no
    // heading.
    if (s.internal) continue;
    auto& list = by_category[s.category];
    // An empty list means the category is new; this must be asked before the push below.
    if (list.empty()) order.push_back(s.category);
    list.push_back(&s);
  }
  for (const std::string& category : order) {
    text += fmt::format("\n{}:\n", category.empty() ? "Other" : category);
    for (const rex::cvar::FlagInfo* s : by_category[category]) {
      text += fmt::format("  --{}=<{}>", s->name, value_kind(*s));
      if (!s->default_value.empty())
        text += fmt::format("  (default {})", rex::cvar::ShownValue(s->type, s->default_value));
      text += "\n";
      if (!s->description.empty()) text += fmt::format("      {}\n", s->description);
    }
  }
  text += "\nKey names, for the Input/Keybinds settings (one or several, separated by commas,\n"
          "in any letter case):\n" +
          wrapped(rex::ui::KeyNameList(), 76, "  ");
  std::string renamed, retired;
  for (const auto& old : old_names) {
    // An entry without a new name is a retired setting, and its `why` is then the whole
    // explanation.
    if (!old.name.empty())
      renamed += fmt::format("  {} is now {}{}\n", old.old_name, old.name, old.why.empty() ? "" : " (" + old.why + ")");
    else
      retired += fmt::format("  {}: {}\n", old.old_name, old.why);
  }
  if (!renamed.empty())
    text += "\nOld names, read as the new ones with a warning (the settings file takes the new name):\n" + renamed;
  if (!retired.empty())
    text += "\nSettings of other builds that have no effect in this one (a value other than the\n"
            "old default is warned about; the settings file drops them):\n" +
            retired;
  return text;
}

size_t WarnUnknownOptions(bool file_too) {
  const auto settings = rex::cvar::ListFlags();
  const auto log = rex::GetLogger("core");
  size_t warned = 0;
  for (const auto& given : rex::cvar::UnclaimedValues()) {
    if (!given.command_line && !file_too) continue;
    std::string like;
    // The match only feeds the hint; the value is not given to that setting. Internal settings are
    // not suggested.
    for (const auto& s : settings)
      if (!s.internal && same_letters(s.name, given.name)) like = s.name;
    const std::string subject = given.command_line ? fmt::format("Option --{}={}", given.name, given.text)
                                                   : fmt::format("{}: {}", given.where, given.name);
    const std::string hint =
        like.empty() ? "" : fmt::format(" (a name keeps its letter case: the setting is {})", like);
    // The player's text goes in as an argument, not as part of the format, so braces in it are
    // printed as they are.
    log->warn("{}: no setting of that name{}; it has no effect (--help lists the settings)", subject, hint);
    ++warned;
  }
  return warned;
}

}  // namespace tb
