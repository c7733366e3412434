// The registry proper: entries by name in registration order, values kept
// for settings that register later, override marks, old names, change
// callbacks and the warnings about given values.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "registry_internal.h"
#include "rex/logging.h"

namespace rex::cvar {
namespace {

using detail::ApplyResult;
using detail::Source;

// Keeps settings by name and decides which source's value is in force. One mutex guards the
// registry's data; logging, notifications and callbacks run after it is released. Outside values
// enter through ApplyGiven, which tries ApplyText, then the old names, and otherwise stores the
// text as pending until RegisterFlag finds a setting for it. ApplyText also keeps the override and
// change marks that SnapshotForSave passes to the saving code.
struct Pending {
  std::string text;
  Source source;
  std::string where;
};

// The callback is shared so that ApplyText can copy the pointer under the lock and call it
// afterwards, even if the listener is unregistered in between.
struct Listener {
  std::string name;
  std::shared_ptr<ChangeCallback> callback;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<FlagEntry>> entries;  // registration order
  // Points into the objects `entries` owns, so an entry must leave this map before it is destroyed
  // there.
  std::map<std::string, FlagEntry*, std::less<>> by_name;
  std::map<std::string, Pending, std::less<>> pending;
  // Names set from the command line or environment. The mark keeps file values out until the
  // program itself sets the setting.
  std::map<std::string, Source, std::less<>> overridden;
  // Where the value in force came from, for settings an outside source set.
  std::map<std::string, std::string, std::less<>> given_where;
  // Settings the program set since the file last gave or took their values.
  std::map<std::string, uint64_t, std::less<>> changed;
  // Source of the numbers in `changed`. It only grows, so each program write gets a number of its
  // own and ForgetChanges can tell a later write from the saved one.
  uint64_t changes = 0;
  std::map<std::string, OldName, std::less<>> old_names;
  std::map<uint64_t, Listener> listeners;
  uint64_t next_listener = 1;
};

// Never destroyed: settings unregister from static destructors in any order.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// `used_of` names a setting whose value in force is added to the text when the note is logged, not
// when it is reported; a held note thus shows the value that won in the end.
struct Note {
  spdlog::level::level_enum level;
  std::string text;
  std::string used_of;
};

// Has a mutex of its own, apart from the registry's, because logging a note reads the registry.
struct Notes {
  std::mutex mutex;
  bool held = false;
  std::vector<Note> kept;
};

Notes& notes() {
  static Notes* instance = new Notes;
  return *instance;
}

void log_note(const Note& note) {
  std::string text = note.text;
  if (!note.used_of.empty()) {
    // Takes the registry lock, so no caller may hold it here. If the setting has gone meanwhile,
    // the note is logged without the addition.
    const auto info = GetFlagInfo(note.used_of);
    if (info) text += "; " + ShownValue(info->type, info->value) + " is used";
  }
  const auto log = GetLogger("core");
  log->log(note.level, "{}", text);
}

bool is_integer_type(FlagType type) {
  return type == FlagType::Int32 || type == FlagType::Int64 || type == FlagType::Uint32 ||
         type == FlagType::Uint64;
}

// The program's own writes and kInternal are not outside sources, so they can still reach internal
// settings.
bool outside_source(Source source) {
  return source == Source::kCommandLine || source == Source::kEnvironment || source == Source::kFile;
}

std::optional<double> number_of(const FlagEntry& entry, std::string_view text) {
  if (entry.type == FlagType::Double) return ParseDoubleText(text);
  if (is_integer_type(entry.type)) {
    if (auto v = ParseInt32Prefix(text)) return static_cast<double>(*v);
    // Wider integer types: the same decimal prefix rule without the 32-bit limit.
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    const size_t digits = i;
    double value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      value = value * 10 + (text[i++] - '0');
    // No digits, as in "" or "-", means no number; this also keeps the text[0] below from reading
    // an empty text. Trailing characters are ignored: in this loop "5000000000x" gives 5000000000.
    if (i == digits) return std::nullopt;
    return text[0] == '-' ? -value : value;
  }
  return std::nullopt;
}

// The text to hand to `parse`: a number outside the entry's bounds becomes
// the nearest bound.
std::string bounded_text(const FlagEntry& entry, std::string_view text) {
  if (!entry.min && !entry.max) return std::string(text);
  auto value = number_of(entry, text);
  // Without a number there is nothing to bound, so the text goes on unchanged and `parse` decides
  // about it.
  if (!value || std::isnan(*value)) return std::string(text);
  double bounded = *value;
  if (entry.min && bounded < *entry.min) bounded = *entry.min;
  if (entry.max && bounded > *entry.max) bounded = *entry.max;
  // A number within the bounds keeps its spelling, so ApplyText can take `bounded != text` to mean
  // that the value was moved.
  if (bounded == *value) return std::string(text);
  if (is_integer_type(entry.type)) {
    // Rounds towards the inside of the range: a lower bound of 0.5 gives 1 and an upper bound of
    // 9.5 gives 9, while plain truncation would turn 0.5 into 0, below the bound.
    const double whole = entry.min && bounded == *entry.min ? std::ceil(bounded) : std::floor(bounded);
    return std::to_string(static_cast<long long>(whole));
  }
  return FormatDouble(bounded);
}

// Call it with the registry lock held. Ids rise with registration, so the callbacks come out in
// the order they were registered.
std::vector<std::shared_ptr<ChangeCallback>> listeners_of(Registry& reg, std::string_view name) {
  std::vector<std::shared_ptr<ChangeCallback>> found;
  for (auto& [id, listener] : reg.listeners)
    if (listener.name == name) found.push_back(listener.callback);
  return found;
}

// Runs the entry's `format`, so the registry lock must be held, and `format` must not call back
// into the registry, whose mutex is not recursive.
FlagInfo info_of(const FlagEntry& entry) {
  FlagInfo info;
  info.name = entry.name;
  info.type = entry.type;
  info.category = entry.category;
  info.description = entry.description;
  info.lifecycle = entry.lifecycle;
  info.min = entry.min;
  info.max = entry.max;
  info.allowed = entry.allowed;
  info.default_value = entry.default_value;
  info.value = entry.format();
  info.internal = entry.internal;
  info.takes = entry.takes;
  return info;
}

// Texts that say the same: as given, as booleans or as numbers ("0.4" is
// "0.400000").
bool same_value(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Booleans come first, so "on" equals "1". "1" and "1.0" are not both booleans and are compared
  // as numbers instead.
  const auto ba = ReadBoolText(a), bb = ReadBoolText(b);
  if (ba && bb) return *ba == *bb;
  const auto da = ParseDoubleText(a), db = ParseDoubleText(b);
  return da && db && *da == *db;
}

std::string bound_text(FlagType type, double value) {
  if (is_integer_type(type)) return std::to_string(static_cast<long long>(value));
  // "{}" prints the shortest text that reads back as the same double, so a bound of 0.05 shows as
  // 0.05 and not 0.050000.
  return fmt::format("{}", value);
}

// A setting's bounds in words: "0.05 to 20", "at least 1", "at most 5".
std::string bounds_of(const FlagInfo& info) {
  if (info.min && info.max) return bound_text(info.type, *info.min) + " to " + bound_text(info.type, *info.max);
  if (info.min) return "at least " + bound_text(info.type, *info.min);
  if (info.max) return "at most " + bound_text(info.type, *info.max);
  return "its bounds";
}

}  // namespace

// Matches whole words in any ASCII letter case. Spaces are not trimmed, so " true" gives nothing,
// as does an empty text.
std::optional<bool> ReadBoolText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "true" || lower == "yes" || lower == "on" || lower == "1") return true;
  if (lower == "false" || lower == "no" || lower == "off" || lower == "0") return false;
  return std::nullopt;
}

// An unknown text counts as false here; use ReadBoolText where the difference matters.
bool ParseBoolText(std::string_view text) { return ReadBoolText(text).value_or(false); }

// The entry's own wording wins, then the list of allowed texts, then the type with its bounds, for
// example "a whole number from 1 to 8" or "a number of at least 0.5". The result completes a
// sentence such as "x is not ...".
std::string AllowedText(const FlagInfo& info) {
  if (!info.takes.empty()) return info.takes;
  if (!info.allowed.empty()) {
    std::string text = "one of ";
    for (size_t i = 0; i < info.allowed.size(); ++i)
      text += (i ? ", " : "") + (info.allowed[i].empty() ? std::string("\"\"") : info.allowed[i]);
    return text;
  }
  std::string text;
  switch (info.type) {
    case FlagType::Bool:
      return "true or false";
    case FlagType::String:
      return "any text";
    case FlagType::Double:
      text = "a number";
      break;
    default:
      text = "a whole number";
  }
  if (info.min && info.max) return text + " from " + bounds_of(info);
  if (info.min || info.max) return text + " of " + bounds_of(info);
  return text;
}

std::string ShownValue(FlagType type, std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string shown(text);
  // Trailing zeros go only where a decimal point is present: "0.400000" becomes "0.4" and
  // "2.000000" becomes "2". Texts with an exponent are left alone, since cutting the zero of
  // "1.5e10" would change the number. The point also stops the loop below.
  if (type == FlagType::Double && shown.find('.') != std::string::npos &&
      shown.find_first_of("eEnN") == std::string::npos) {
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
  }
  return shown;
}

namespace detail {

// Must be called without the registry lock, as log_note takes it. The note is logged after the
// notes lock is released, so a log sink that reports something itself does not deadlock.
void Report(spdlog::level::level_enum level, std::string text, std::string used_of) {
  Note note{level, std::move(text), std::move(used_of)};
  {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    if (n.held) {
      n.kept.push_back(std::move(note));
      return;
    }
  }
  log_note(note);
}

// Checks and stores the value in one locked step, then warns, notifies and calls back with the
// lock released, so those may read or set settings themselves. `after` is the value this call
// stored; another thread may have replaced it by the time a callback runs.
ApplyResult ApplyText(std::string_view name, std::string_view text, Source source, std::string_view where) {
  auto& reg = registry();
  std::function<void(std::string_view)> notify;
  std::vector<std::shared_ptr<ChangeCallback>> callbacks;
  std::string after;
  std::string complaint;  // what a warning says of the given value
  ApplyResult result = ApplyResult::kApplied;
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.by_name.find(name);
    if (it == reg.by_name.end()) return ApplyResult::kUnknown;
    FlagEntry& entry = *it->second;
    // Reported as unknown, so that ApplyGiven treats the name as if no such setting existed.
    if (entry.internal && outside_source(source)) return ApplyResult::kUnknown;
    // The command line beats the environment, and both beat the file, in whatever order they are
    // applied. An overridden value is dropped without a warning.
    if (source == Source::kFile && reg.overridden.count(name)) return ApplyResult::kOverridden;
    if (source == Source::kEnvironment) {
      auto mark = reg.overridden.find(name);
      if (mark != reg.overridden.end() && mark->second == Source::kCommandLine)
        return ApplyResult::kOverridden;
    }
    const std::string bounded = bounded_text(entry, text);
    const bool option = source == Source::kCommandLine || source == Source::kEnvironment;
    // The allowed list and the validators see the text as given, not the bounded one. With 1, 2
    // and 4 allowed and a maximum of 4, "9" is refused rather than turned into 4.
    if ((!entry.allowed.empty() &&
         std::find(entry.allowed.begin(), entry.allowed.end(), text) == entry.allowed.end()) ||
        (entry.validate && !entry.validate(text)) ||
        (option && entry.validate_option && !entry.validate_option(text))) {
      result = ApplyResult::kRefused;
    } else {
      // Comparing formatted values rather than the given text keeps a bool going from "on" to "1"
      // from notifying anyone.
      const std::string before = entry.format();
      if (!entry.parse(bounded)) {
        result = ApplyResult::kRefused;
      } else {
        after = entry.format();
        // A program write lifts the override, so the setting can be saved and take file values
        // again. kInternal leaves all marks alone, because it only corrects a value some other
        // source gave.
        if (source == Source::kCommandLine || source == Source::kEnvironment)
          reg.overridden[std::string(name)] = source;
        else if (source == Source::kProgram)
          if (auto mark = reg.overridden.find(name); mark != reg.overridden.end())
            reg.overridden.erase(mark);
        // A program write is stamped as not yet saved. A value from the file clears the stamp,
        // since file and memory then agree.
        if (source == Source::kProgram) {
          reg.changed[std::string(name)] = ++reg.changes;
        } else if (source == Source::kFile) {
          if (auto mark = reg.changed.find(name); mark != reg.changed.end()) reg.changed.erase(mark);
        }
        if (!where.empty()) reg.given_where[std::string(name)] = std::string(where);
        if (after != before) {
          notify = entry.notify;
          callbacks = listeners_of(reg, name);
        }
      }
    }
    // Only callers that name an origin get a warning; others learn of a refusal from the result. A
    // bounded value still counts as kApplied.
    if (!where.empty() && (result == ApplyResult::kRefused || bounded != text)) {
      const FlagInfo info = info_of(entry);
      complaint = result == ApplyResult::kRefused
                      ? fmt::format("{}: {} \"{}\" is not {}", where, name, text, AllowedText(info))
                      : fmt::format("{}: {} \"{}\" is outside {}", where, name, text, bounds_of(info));
    }
  }
  if (!complaint.empty()) Report(spdlog::level::warn, std::move(complaint), std::string(name));
  if (notify) notify(after);
  for (auto& callback : callbacks) (*callback)(after);
  return result;
}

void ApplyGiven(std::string_view name, std::string_view text, Source source, std::string_view where) {
  // Only an unknown name goes on. A refused or overridden value is settled here and must not end
  // up in `pending`.
  if (ApplyText(name, text, source, where) != ApplyResult::kUnknown) return;
  const auto old = FindOldName(name);
  if (!old) {
    KeepPending(name, text, source, where);
    return;
  }
  // An old name without a new one is a setting that no longer exists. Its value is passed over
  // silently if it says the same as `quiet_text`.
  if (old->name.empty()) {
    if (!same_value(text, old->quiet_text))
      Report(spdlog::level::warn,
             fmt::format("{}: {} \"{}\" has no effect in this build ({})", where, name, text, old->why));
    return;
  }
  // `translate` converts the old value to the new setting's terms; when it returns nothing, the
  // value is dropped here.
  const auto carried = old->translate ? old->translate(text) : std::optional<std::string>(text);
  if (!carried) return;
  Report(spdlog::level::warn, fmt::format("{}: {} is the old name of {}; read as {} \"{}\"", where, name,
                                          old->name, old->name, *carried));
  // Starts over with the new name, so a new name that is itself old, or not registered yet, is
  // handled the same way and keeps the original source.
  ApplyGiven(old->name, *carried, source, where);
}

// Ranks sources as ApplyText does, so a setting that registers late gets the same winner. A value
// of equal rank replaces the earlier one: "--x=1 --x=2" leaves "2".
void KeepPending(std::string_view name, std::string_view text, Source source, std::string_view where) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.pending.find(name);
  if (it != reg.pending.end() && source == Source::kFile && it->second.source != Source::kFile)
    return;
  if (it != reg.pending.end() && source == Source::kEnvironment &&
      it->second.source == Source::kCommandLine)
    return;
  reg.pending[std::string(name)] = Pending{std::string(text), source, std::string(where)};
}

// Also answers for internal settings, although ApplyText treats those as unknown to outside
// sources. Old names give nothing.
std::optional<FlagType> TypeOf(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.by_name.find(name);
  if (it == reg.by_name.end()) return std::nullopt;
  return it->second->type;
}

// Returns a copy, so the caller can run `translate` without the lock.
std::optional<OldName> FindOldName(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.old_names.find(name);
  if (it == reg.old_names.end()) return std::nullopt;
  return it->second;
}

// Copies everything under one lock, so the save works on a consistent state while the program goes
// on changing settings. A change number of 0 means no unsaved program write.
std::vector<SaveItem> SnapshotForSave() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<SaveItem> items;
  items.reserve(reg.entries.size());
  for (auto& entry : reg.entries) {
    if (entry->internal) continue;
    const auto mark = reg.changed.find(entry->name);
    items.push_back(SaveItem{entry->name, entry->type, entry->category, entry->description, entry->format(),
                             reg.overridden.count(entry->name) != 0,
                             mark != reg.changed.end() ? mark->second : 0});
  }
  return items;
}

// Clears a mark only if its number is still the saved one. If a setting was saved with number 7
// and set again as 8 during the write, the mark stays and the next save picks it up.
void ForgetChanges(const std::vector<SaveItem>& saved) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  for (const SaveItem& item : saved)
    if (auto mark = reg.changed.find(item.name); mark != reg.changed.end() && mark->second == item.changed)
      reg.changed.erase(mark);
}

// Lists the keys a save may remove: old names, unless a setting is now registered under the same
// name, and the names of internal settings. The second field is the comment that may stand above
// such a key.
std::vector<DroppedKey> DroppedKeys() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<DroppedKey> keys;
  for (const auto& [name, old] : reg.old_names)
    if (!reg.by_name.count(name)) keys.push_back({name, old.comment});
  for (const auto& entry : reg.entries)
    if (entry->internal) keys.push_back({entry->name, entry->description});
  return keys;
}

}  // namespace detail

// Returns the entry's position at registration. Later removals shift positions, so it is no
// lasting handle.
std::optional<size_t> RegisterFlag(FlagEntry&& entry) {
  auto& reg = registry();
  // Copied because `entry` is moved from below while the name is still needed for the lookup, the
  // log and the pending value.
  const std::string name = entry.name;
  if (name.empty() || !entry.parse || !entry.format) {
    GetLogger("core")->error("Setting \"{}\" is incomplete and was not registered", name);
    return std::nullopt;
  }
  std::optional<size_t> index;
  std::optional<Pending> pending;
  {
    std::lock_guard lock(reg.mutex);
    if (!reg.by_name.count(name)) {
      auto owned = std::make_unique<FlagEntry>(std::move(entry));
      // An internal setting takes no value from outside: one given stays
      // pending, so the command line's is reported as naming no setting.
      if (auto it = reg.pending.find(name); it != reg.pending.end() && !owned->internal) {
        // Only taken out here; ApplyText locks the same mutex, so the value is applied after this
        // block. A duplicate registration does not get this far and leaves the pending value in
        // place.
        pending = std::move(it->second);
        reg.pending.erase(it);
      }
      reg.by_name.emplace(name, owned.get());
      index = reg.entries.size();
      reg.entries.push_back(std::move(owned));
    }
  }
  // Logged outside the lock: a sink may well read settings.
  if (!index) {
    GetLogger("core")->error("Setting \"{}\" is registered twice; the second one is ignored", name);
    return std::nullopt;
  }
  // A value given before the setting existed, applied as its source would.
  if (pending) detail::ApplyText(name, pending->text, pending->source, pending->where);
  return index;
}

// Removes only the entry. Override, change and origin marks are kept by name, so a setting
// registered again under that name meets them again.
void UnregisterFlag(std::string_view name) noexcept {
  try {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.by_name.find(name);
    if (it == reg.by_name.end()) return;
    FlagEntry* entry = it->second;
    reg.by_name.erase(it);
    std::erase_if(reg.entries, [entry](const auto& owned) { return owned.get() == entry; });
  } catch (...) {
    // Runs from static destructors: nothing may escape.
  }
}

// The first registration of an old name wins; a second returns false and changes nothing. Pending
// values are not looked at again, so old names have to be registered before values are given under
// them.
bool RegisterOldName(OldName old_name) {
  if (old_name.old_name.empty()) return false;
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  const std::string key = old_name.old_name;
  return reg.old_names.emplace(key, std::move(old_name)).second;
}

void UnregisterOldName(std::string_view old_name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  if (auto it = reg.old_names.find(old_name); it != reg.old_names.end()) reg.old_names.erase(it);
}

std::vector<OldName> ListOldNames() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<OldName> list;
  for (const auto& [name, old] : reg.old_names) list.push_back(old);
  return list;
}

FlagRegistrar::FlagRegistrar(FlagEntry&& entry) {
  std::string name = entry.name;
  // name_ stays empty when registration fails, so the registrar of a refused duplicate does not
  // remove the first setting in its destructor.
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept : name_(std::move(other.name_)) {
  // A moved-from string may still hold its text, and the old registrar's destructor would then
  // unregister the setting that now belongs to this one.
  other.name_.clear();
}

FlagRegistrar& FlagRegistrar::operator=(FlagRegistrar&& other) noexcept {
  if (this != &other) {
    // The setting held so far is removed before the other's name is taken over, as nothing else
    // would unregister it.
    if (!name_.empty()) UnregisterFlag(name_);
    name_ = std::move(other.name_);
    other.name_.clear();
  }
  return *this;
}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

// Changes the entry under the lock, then brings its current value inside the bounds. A pending 50
// is applied at registration; range(1, 20) then turns it into 20. Does nothing if registration
// failed, so chained calls need no check.
void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& modify) {
  if (name_.empty()) return;
  auto& reg = registry();
  std::string bounded, current, where;
  FlagInfo info;
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.by_name.find(name_);
    if (it == reg.by_name.end()) return;
    modify(*it->second);
    current = it->second->format();
    bounded = bounded_text(*it->second, current);
    if (bounded == current) return;
    // Found only if an outside source gave a value, which is the one case where the correction is
    // worth a warning.
    if (auto given = reg.given_where.find(name_); given != reg.given_where.end()) where = given->second;
    info = info_of(*it->second);
  }
  // A value set before the bounds were known is brought inside them now.
  detail::ApplyText(name_, bounded, Source::kInternal);
  if (!where.empty())
    detail::Report(spdlog::level::warn,
                   fmt::format("{}: {} \"{}\" is outside {}", where, name_,
                               ShownValue(info.type, current), bounds_of(info)),
                   name_);
}

// Both bounds are inclusive. They are set in one step, so the value is not checked against half a
// range.
FlagRegistrar& FlagRegistrar::range(double min, double max) {
  apply_([min, max](FlagEntry& entry) {
    entry.min = min;
    entry.max = max;
  });
  return *this;
}

FlagRegistrar& FlagRegistrar::allowed(std::vector<std::string> texts) {
  // Capturing `texts` by reference is enough because apply_ runs the function before it returns.
  apply_([&texts](FlagEntry& entry) { entry.allowed = std::move(texts); });
  return *this;
}

FlagRegistrar& FlagRegistrar::lifecycle(Lifecycle value) {
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return *this;
}

std::optional<std::string> GetFlagByName(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.by_name.find(name);
  if (it == reg.by_name.end()) return std::nullopt;
  return it->second->format();
}

// False means an unknown setting or a refused text; a number moved to its nearest bound still
// gives true. Internal settings can be set this way.
bool SetFlagByName(std::string_view name, std::string_view text) {
  return detail::ApplyText(name, text, Source::kProgram) == ApplyResult::kApplied;
}

std::optional<FlagInfo> GetFlagInfo(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.by_name.find(name);
  if (it == reg.by_name.end()) return std::nullopt;
  return info_of(*it->second);
}

std::vector<FlagInfo> ListFlags() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<FlagInfo> list;
  list.reserve(reg.entries.size());
  for (auto& entry : reg.entries) list.push_back(info_of(*entry));
  return list;
}

// The name need not be registered yet, as it is compared when a value changes. Ids start at 1, so
// 0 can stand for no callback.
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  const uint64_t id = reg.next_listener++;
  reg.listeners.emplace(
      id, Listener{std::string(name), std::make_shared<ChangeCallback>(std::move(callback))});
  return id;
}

// A call that ApplyText has already collected may still run after this returns, so what the
// callback captures must not be freed on the strength of this alone.
void UnregisterChangeCallback(uint64_t id) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.listeners.erase(id);
}

// What is left here named no setting registered so far, or an internal one, which takes no outside
// value.
std::vector<std::pair<std::string, std::string>> PendingCommandLineOptions() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<std::pair<std::string, std::string>> options;
  for (const auto& [name, value] : reg.pending)
    if (value.source == Source::kCommandLine) options.emplace_back(name, value.text);
  return options;
}

// Environment leftovers are not listed. A file key that names an internal setting is skipped,
// while the same name on the command line is listed.
std::vector<UnclaimedValue> UnclaimedValues() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<UnclaimedValue> values;
  for (const auto& [name, value] : reg.pending) {
    if (value.source == Source::kFile) {
      if (reg.by_name.count(name)) continue;  // an internal setting's key
    } else if (value.source != Source::kCommandLine) {
      continue;
    }
    values.push_back({name, value.text, value.where, value.source == Source::kCommandLine});
  }
  return values;
}

void HoldWarnings() {
  auto& n = notes();
  std::lock_guard lock(n.mutex);
  n.held = true;
}

void ReleaseWarnings() {
  std::vector<Note> kept;
  {
    auto& n = notes();
    std::lock_guard lock(n.mutex);
    n.held = false;
    // Swapped out under the lock and logged outside it, since log_note reads settings. With `held`
    // already cleared, a warning raised meanwhile is logged directly and may come before older
    // ones.
    kept.swap(n.kept);
  }
  for (const Note& note : kept) log_note(note);
}

namespace testing {
// Forgets given values and marks, but leaves the entries, their current values, old names and
// callbacks as they are.
void ClearPendingValues() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.pending.clear();
  reg.overridden.clear();
  reg.given_where.clear();
  reg.changed.clear();
}
}  // namespace testing

}  // namespace rex::cvar
