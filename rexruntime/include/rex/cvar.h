#pragma once
// The settings registry. Settings are owned by the code that defines them (the
// storage and its text callbacks); the registry knows them by name, sets them
// from the command line, the environment and the settings file, saves them,
// and tells listeners about changes.
//
// Order of sources: the command line and the environment are applied first,
// the settings file afterwards; a value given on the command line or in the
// environment stays in force for the run (the file does not replace it, and a
// save keeps the file's own text for it unless the value was changed since).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rex::cvar {

enum class FlagType : uint32_t {
  Bool = 0,
  Int32 = 1,
  Int64 = 2,
  Uint32 = 3,
  Uint64 = 4,
  Double = 5,
  String = 6,
};

// When a change of the setting takes effect, for the settings overlay.
enum class Lifecycle : uint32_t {
  kInitOnly = 0,         // read once at start-up
  kHotReload = 1,        // read whenever it is used
  kRequiresRestart = 2,  // applied at the next start
};

// One setting as handed to the registry (moved in; the registry keeps it).
// `parse`, `format` and `validate` run under the registry's lock, so they
// must not call the registry themselves; `notify` and change callbacks may.
struct FlagEntry {
  std::string name;
  FlagType type = FlagType::Bool;
  std::string category;
  std::string description;
  std::function<bool(std::string_view)> parse;   // set from text; false = refused
  std::function<std::string()> format;           // current value as text
  std::function<void(std::string_view)> notify;  // told the new text after a change
  Lifecycle lifecycle = Lifecycle::kHotReload;
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::string> allowed;                // accepted texts; empty = any
  std::function<bool(std::string_view)> validate;  // optional extra check before parse
  // An extra check of the values of the command line and the environment
  // alone (the settings file holds what the program itself wrote).
  std::function<bool(std::string_view)> validate_option;
  // What the setting takes, in words, when `validate` refuses texts of its
  // type ("a key name or several ..."); AllowedText gives it.
  std::string takes;
  std::string default_value;
  // Run-time state that parts of the program share by name, not a choice of
  // the player's: the command line, the environment and the settings file
  // never set it, it is never saved and never listed.
  bool internal = false;
  uint8_t reserved_flag = 0;
  uint32_t reserved_word = 0;
};

// What the registry tells about a setting (a copy; no callbacks).
struct FlagInfo {
  std::string name;
  FlagType type = FlagType::Bool;
  std::string category;
  std::string description;
  Lifecycle lifecycle = Lifecycle::kHotReload;
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::string> allowed;
  std::string default_value;
  std::string value;  // current text
  bool internal = false;
  std::string takes;
};

// Registers a setting. Refused (no index) when the name is empty or already
// registered, or a callback is missing. A value that the command line, the
// environment or the settings file gave before the setting existed is applied
// now.
std::optional<size_t> RegisterFlag(FlagEntry&& entry);
// Entries of plain settings kept in a variable that outlives the entry:
// text as given; a 32-bit integer from its leading decimal number; a boolean
// from the texts ReadBoolText takes (others are refused).
FlagEntry StringFlag(std::string name, std::string category, std::string description,
                     std::string& storage);
FlagEntry Int32Flag(std::string name, std::string category, std::string description,
                    int32_t& storage);
FlagEntry BoolFlag(std::string name, std::string category, std::string description,
                   bool& storage);
// The texts a boolean setting takes, in any case: true, yes, on and 1; false,
// no, off and 0. None for any other text.
std::optional<bool> ReadBoolText(std::string_view text);
// A setting's text as a boolean, for readers of a formatted value: what
// ReadBoolText gives, false for any other text.
bool ParseBoolText(std::string_view text);
// What a setting takes, in words: "true or false", "one of auto, 1, 2", "a
// whole number from 1 to 4", "a number", "any text", or the entry's `takes`.
std::string AllowedText(const FlagInfo& info);
// A setting's value as a person reads it: doubles without trailing zeros
// ("20", "0.05"), the empty text as "".
std::string ShownValue(FlagType type, std::string_view text);

// Removes a setting; unknown names are ignored. Never throws.
void UnregisterFlag(std::string_view name) noexcept;

// A name this build reads but has no setting of. With `name` set, it is the
// setting's old name: a value given under it on the command line, in the
// environment or in the settings file goes to `name` (through `translate`
// when the texts changed; none from it means there is nothing to carry over)
// with a warning naming `name`, unless the same settings file names `name`
// too (`why` may say how the values carry over). With `name` empty it is
// retired: a value given under it has no effect, and one other than
// `quiet_text` (what the old default was) is warned about, saying `why`.
// Either way the settings file loses the key at its next save, with the line
// "# <comment>" right above it.
struct OldName {
  std::string old_name;
  std::string name;
  std::function<std::optional<std::string>(std::string_view)> translate;
  std::string quiet_text;
  std::string why;
  std::string comment;
};
// Refused when the old name is empty, already known, or a registered setting.
bool RegisterOldName(OldName old_name);
void UnregisterOldName(std::string_view old_name);
std::vector<OldName> ListOldNames();

// One per setting, usually static: registers in its constructor and
// unregisters at destruction (statics: in the reverse order of registration).
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry&& entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  FlagRegistrar& operator=(FlagRegistrar&& other) noexcept;
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;
  ~FlagRegistrar();

  FlagRegistrar& range(double min, double max);
  FlagRegistrar& allowed(std::vector<std::string> texts);
  FlagRegistrar& lifecycle(Lifecycle value);

  // The registered name; empty when the registry refused the setting.
  const std::string& name() const { return name_; }

  // Changes the registered entry in place (bounds, allowed texts, lifecycle).
  void apply_(const std::function<void(FlagEntry&)>& modify);

 private:
  std::string name_;
};

// Applies "--name=value", "--name value" (not for bools, and not when the
// next argument is an option) and "--name" (sets true) options; "--" ends
// the options. A value a setting refuses or brings inside its bounds is
// warned about, with what the setting takes and the value used. Returns the positional arguments (argv[0],
// the program, is not one). Options for settings that are not registered yet
// are kept and applied when they are.
std::vector<std::string> Init(int argc, const char* const* argv);
// The options of the command line that name no registered setting (yet),
// as name and text, by name.
std::vector<std::pair<std::string, std::string>> PendingCommandLineOptions();
// A value of the command line or the settings file under a name that no
// registered setting took (yet).
struct UnclaimedValue {
  std::string name;
  std::string text;
  std::string where;  // the source as the registry's warnings name it
  bool command_line = false;  // else the settings file
};
// Every such value, by name. A settings file's key of an internal setting is
// none: the next save drops it.
std::vector<UnclaimedValue> UnclaimedValues();
// Applies the variables REX_<name> of the process environment, the name
// lower-cased (REX_LOG_LEVEL sets log_level). Values the command line gave
// stay.
void ApplyEnvironment();

// The most lines a settings file may have left out or given again and still
// be used.
inline constexpr int kMostConfigFaults = 32;

// A line of the settings file that was not read as it stands.
struct ConfigFault {
  bool repeated = false;  // a key given again: `line` is read, `earlier_line` is not
  int line = 0;           // else the line left out
  int earlier_line = 0;
  std::string key;   // the repeated key (or the one a left-out line seems to set)
  std::string text;  // a left-out line as the file has it, shortened
  std::string what;  // why the reader did not take it
};

struct ConfigStatus {
  bool ok = true;
  bool unreadable = false;  // the file is there but could not be read
  bool malformed = false;   // it was read but has too many faults to be used at all
  int line = 0;             // its first fault's line, 0 when none
  std::string message;      // what went wrong
  bool old_keys = false;    // it names settings by old or retired names, or internal ones
  std::vector<ConfigFault> faults;  // lines of a file that was used not read as they stand
  explicit operator bool() const { return ok; }
};

// Loads the settings file. A top-level key given twice takes its later value
// and a line that does not parse is left out, each warned about with its
// line, and the rest of the file is used (`faults`); a file that cannot be
// read, or one with more faults than a hand's edit makes, is reported (with
// its first line) and changes nothing. Keys of unregistered settings are kept
// and applied when the setting registers. A value a setting refuses or
// brings inside its bounds is warned about, with what the setting takes and
// the value used.
ConfigStatus LoadConfig(const std::filesystem::path& path);
// Writes into the file the settings this program set since the last load or
// save, and adds the registered settings the file does not name (but the
// internal ones, and none a left-out line seems to set), keeping its
// comments, its other keys and values, its faulty lines and its tables: a
// value another program wrote meanwhile stays. The keys of old and retired
// names and of internal settings are dropped. The new content goes to a
// temporary file beside it that then replaces it, so the old file stays whole
// until the last step; saves are serialised, also against other programs'
// saves into the same folder (a lock on the folder). A missing folder for the
// file is made. A file that cannot be used at all is first kept as
// SetAsideConfig names it (a copy); when it cannot be, nothing is saved.
bool SaveConfig(const std::filesystem::path& path);
// The top-level keys a settings file's text gives, each with its value as
// LoadConfig hands it to a setting (none for a table, an array or a date);
// none when the file cannot be used at all.
std::optional<std::map<std::string, std::optional<std::string>, std::less<>>> ConfigFileValues(
    const std::string& text);

// Moves a settings file that cannot be used at all out of the way, so that nothing
// of the player's is lost when a save later takes its place: to the first of
// "<name>.bak", "<name>.bak.2" ... "<name>.bak.99" that is free or already
// holds the same bytes (an earlier copy is never replaced). A symbolic link
// stays where it is: the file it leads to is copied there and removed. The
// new path, or none when the file stays where it is.
std::optional<std::filesystem::path> SetAsideConfig(const std::filesystem::path& path);

// The current text of a setting (what its `format` gives); none when unknown.
std::optional<std::string> GetFlagByName(std::string_view name);
// Sets a setting from text through its `parse`. False when the name is
// unknown or the text is refused (outside the allowed texts, or by `parse`).
// Values outside the setting's range are brought to the nearest bound.
bool SetFlagByName(std::string_view name, std::string_view text);

std::optional<FlagInfo> GetFlagInfo(std::string_view name);
// Every registered setting in registration order.
std::vector<FlagInfo> ListFlags();

// Called with the new text after a setting's value changed, on the thread
// that changed it. Returns an id for UnregisterChangeCallback (never 0).
using ChangeCallback = std::function<void(std::string_view text)>;
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(uint64_t id);

// Locale-free text forms shared by the settings' callbacks.
// Decimal with optional "-"; stops at the first non-digit; none when no digit
// follows the sign or the number is outside the 32-bit range.
std::optional<int32_t> ParseInt32Prefix(std::string_view text);
// The C library's strtod rules in the "C" locale, and the whole text must be
// used; none otherwise.
std::optional<double> ParseDoubleText(std::string_view text);
// printf "%f" in the "C" locale ("0.250000").
std::string FormatDouble(double value);

// The registry's warnings about the values it was given. While held (from
// HoldWarnings until ReleaseWarnings) they are kept, and ReleaseWarnings logs
// them in their order, each naming the value in force by then (a later
// source may have given one); the program holds them until its log has its
// first line. Otherwise each is logged at once.
void HoldWarnings();
void ReleaseWarnings();

namespace testing {
// Runs just before the temporary file replaces the settings file; returning
// false abandons the save there (as a crash at that point would).
void SetBeforeReplaceHook(std::function<bool()> hook);
// Forgets the values kept for settings not registered yet, which settings
// the command line or the environment gave and which the program set.
void ClearPendingValues();
}  // namespace testing

}  // namespace rex::cvar
