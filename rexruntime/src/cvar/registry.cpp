// The registry proper: entries by name in registration order, values kept
// for settings that register later, override marks, change callbacks.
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

struct Pending {
  std::string text;
  Source source;
};

struct Listener {
  std::string name;
  std::shared_ptr<ChangeCallback> callback;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<FlagEntry>> entries;  // registration order
  std::map<std::string, FlagEntry*, std::less<>> by_name;
  std::map<std::string, Pending, std::less<>> pending;
  std::map<std::string, Source, std::less<>> overridden;
  std::map<uint64_t, Listener> listeners;
  uint64_t next_listener = 1;
};

// Never destroyed: settings unregister from static destructors in any order.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

bool is_integer_type(FlagType type) {
  return type == FlagType::Int32 || type == FlagType::Int64 || type == FlagType::Uint32 ||
         type == FlagType::Uint64;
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
  if (!value || std::isnan(*value)) return std::string(text);
  double bounded = *value;
  if (entry.min && bounded < *entry.min) bounded = *entry.min;
  if (entry.max && bounded > *entry.max) bounded = *entry.max;
  if (bounded == *value) return std::string(text);
  if (is_integer_type(entry.type)) {
    const double whole = bounded == *entry.min ? std::ceil(bounded) : std::floor(bounded);
    return std::to_string(static_cast<long long>(whole));
  }
  return FormatDouble(bounded);
}

std::vector<std::shared_ptr<ChangeCallback>> listeners_of(Registry& reg, std::string_view name) {
  std::vector<std::shared_ptr<ChangeCallback>> found;
  for (auto& [id, listener] : reg.listeners)
    if (listener.name == name) found.push_back(listener.callback);
  return found;
}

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
  return info;
}

}  // namespace

namespace detail {

ApplyResult ApplyText(std::string_view name, std::string_view text, Source source) {
  auto& reg = registry();
  std::function<void(std::string_view)> notify;
  std::vector<std::shared_ptr<ChangeCallback>> callbacks;
  std::string after;
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.by_name.find(name);
    if (it == reg.by_name.end()) return ApplyResult::kUnknown;
    FlagEntry& entry = *it->second;
    if (source == Source::kFile && reg.overridden.count(name)) return ApplyResult::kOverridden;
    if (source == Source::kEnvironment) {
      auto mark = reg.overridden.find(name);
      if (mark != reg.overridden.end() && mark->second == Source::kCommandLine)
        return ApplyResult::kOverridden;
    }
    if (!entry.allowed.empty() &&
        std::find(entry.allowed.begin(), entry.allowed.end(), text) == entry.allowed.end())
      return ApplyResult::kRefused;
    if (entry.validate && !entry.validate(text)) return ApplyResult::kRefused;
    const std::string before = entry.format();
    if (!entry.parse(bounded_text(entry, text))) return ApplyResult::kRefused;
    after = entry.format();
    if (source == Source::kCommandLine || source == Source::kEnvironment)
      reg.overridden[std::string(name)] = source;
    else if (source == Source::kProgram)
      if (auto mark = reg.overridden.find(name); mark != reg.overridden.end())
        reg.overridden.erase(mark);
    if (after == before) return ApplyResult::kApplied;
    notify = entry.notify;
    callbacks = listeners_of(reg, name);
  }
  if (notify) notify(after);
  for (auto& callback : callbacks) (*callback)(after);
  return ApplyResult::kApplied;
}

void KeepPending(std::string_view name, std::string_view text, Source source) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.pending.find(name);
  if (it != reg.pending.end() && source == Source::kFile && it->second.source != Source::kFile)
    return;
  if (it != reg.pending.end() && source == Source::kEnvironment &&
      it->second.source == Source::kCommandLine)
    return;
  reg.pending[std::string(name)] = Pending{std::string(text), source};
}

std::optional<FlagType> TypeOf(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.by_name.find(name);
  if (it == reg.by_name.end()) return std::nullopt;
  return it->second->type;
}

std::vector<SaveItem> SnapshotForSave() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<SaveItem> items;
  items.reserve(reg.entries.size());
  for (auto& entry : reg.entries)
    items.push_back(SaveItem{entry->name, entry->type, entry->category, entry->description,
                             entry->format(), reg.overridden.count(entry->name) != 0});
  return items;
}

}  // namespace detail

std::optional<size_t> RegisterFlag(FlagEntry&& entry) {
  auto& reg = registry();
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
      reg.by_name.emplace(name, owned.get());
      if (auto it = reg.pending.find(name); it != reg.pending.end()) {
        pending = std::move(it->second);
        reg.pending.erase(it);
      }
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
  if (pending && detail::ApplyText(name, pending->text, pending->source) == ApplyResult::kRefused)
    GetLogger("core")->warn("Setting {}: the value \"{}\" was refused", name, pending->text);
  return index;
}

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

FlagRegistrar::FlagRegistrar(FlagEntry&& entry) {
  std::string name = entry.name;
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept : name_(std::move(other.name_)) {
  other.name_.clear();
}

FlagRegistrar& FlagRegistrar::operator=(FlagRegistrar&& other) noexcept {
  if (this != &other) {
    if (!name_.empty()) UnregisterFlag(name_);
    name_ = std::move(other.name_);
    other.name_.clear();
  }
  return *this;
}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& modify) {
  if (name_.empty()) return;
  auto& reg = registry();
  std::string bounded;
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.by_name.find(name_);
    if (it == reg.by_name.end()) return;
    modify(*it->second);
    const std::string current = it->second->format();
    bounded = bounded_text(*it->second, current);
    if (bounded == current) return;
  }
  // A value set before the bounds were known is brought inside them now.
  detail::ApplyText(name_, bounded, Source::kInternal);
}

FlagRegistrar& FlagRegistrar::range(double min, double max) {
  apply_([min, max](FlagEntry& entry) {
    entry.min = min;
    entry.max = max;
  });
  return *this;
}

FlagRegistrar& FlagRegistrar::allowed(std::vector<std::string> texts) {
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

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  const uint64_t id = reg.next_listener++;
  reg.listeners.emplace(
      id, Listener{std::string(name), std::make_shared<ChangeCallback>(std::move(callback))});
  return id;
}

void UnregisterChangeCallback(uint64_t id) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.listeners.erase(id);
}

std::vector<std::pair<std::string, std::string>> PendingCommandLineOptions() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  std::vector<std::pair<std::string, std::string>> options;
  for (const auto& [name, value] : reg.pending)
    if (value.source == Source::kCommandLine) options.emplace_back(name, value.text);
  return options;
}

namespace testing {
void ClearPendingValues() {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  reg.pending.clear();
  reg.overridden.clear();
}
}  // namespace testing

}  // namespace rex::cvar
