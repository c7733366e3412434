// The standard callbacks of each setting type. None of them applies the
// entry's range or allowed texts.
#include "tb_app/settings_definition.h"

namespace tb::settings {
namespace {

// Fills what the setting types share; parse, format and default_value are left to the caller. The
// empty notify and kHotReload are starting values that can be replaced in the returned entry.
rex::cvar::FlagEntry base_entry(std::string name, rex::cvar::FlagType type, std::string category,
                                std::string description) {
  rex::cvar::FlagEntry entry;
  entry.name = std::move(name);
  entry.type = type;
  entry.category = std::move(category);
  entry.description = std::move(description);
  entry.notify = [](std::string_view) {};
  entry.lifecycle = rex::cvar::Lifecycle::kHotReload;
  return entry;
}

}  // namespace

// The callbacks keep a reference to `storage`, so it must outlive the entry and every copy of it.
rex::cvar::FlagEntry BoolEntry(std::string name, std::string category, std::string description,
                               bool& storage) {
  auto entry = base_entry(std::move(name), rex::cvar::FlagType::Bool, std::move(category),
                          std::move(description));
  entry.parse = [&storage](std::string_view text) {
    const auto value = rex::cvar::ReadBoolText(text);
    // Text that cannot be read leaves the stored value as it was; the number entries below keep
    // the same rule.
    if (value) storage = *value;
    return value.has_value();
  };
  entry.format = [&storage] { return std::string(storage ? "true" : "false"); };
  // The default is whatever the storage holds at this moment, so it must have its initial value
  // before the entry is built. Later changes do not alter the default.
  entry.default_value = entry.format();
  return entry;
}

rex::cvar::FlagEntry Int32Entry(std::string name, std::string category, std::string description,
                                int32_t& storage) {
  auto entry = base_entry(std::move(name), rex::cvar::FlagType::Int32, std::move(category),
                          std::move(description));
  entry.parse = [&storage](std::string_view text) {
    auto value = rex::cvar::ParseInt32Prefix(text);
    if (!value) return false;
    storage = *value;
    return true;
  };
  entry.format = [&storage] { return std::to_string(storage); };
  entry.default_value = entry.format();
  return entry;
}

rex::cvar::FlagEntry DoubleEntry(std::string name, std::string category, std::string description,
                                 double& storage) {
  auto entry = base_entry(std::move(name), rex::cvar::FlagType::Double, std::move(category),
                          std::move(description));
  entry.parse = [&storage](std::string_view text) {
    auto value = rex::cvar::ParseDoubleText(text);
    if (!value) return false;
    storage = *value;
    return true;
  };
  entry.format = [&storage] { return rex::cvar::FormatDouble(storage); };
  entry.default_value = entry.format();
  return entry;
}

// Takes a function instead of a reference and calls it at each use, the first time here for the
// default. Any text is accepted, even an empty one.
rex::cvar::FlagEntry StringEntry(std::string name, std::string category, std::string description,
                                 std::string& (*accessor)()) {
  auto entry = base_entry(std::move(name), rex::cvar::FlagType::String, std::move(category),
                          std::move(description));
  entry.parse = [accessor](std::string_view text) {
    accessor() = std::string(text);
    return true;
  };
  entry.format = [accessor] { return accessor(); };
  entry.default_value = entry.format();
  return entry;
}

// Marks an entry so that ProgramUsage leaves it out and WarnUnknownOptions does not suggest it.
rex::cvar::FlagEntry Internal(rex::cvar::FlagEntry entry) {
  entry.internal = true;
  return entry;
}

// Each registrar has its own allocation, so the returned reference stays good while the list
// grows, until the group is destroyed.
rex::cvar::FlagRegistrar& SettingGroup::Add(rex::cvar::FlagEntry&& entry) {
  registrars_.push_back(std::make_unique<rex::cvar::FlagRegistrar>(std::move(entry)));
  return *registrars_.back();
}

// Removes the registrars last added first; a vector's own destructor promises no such order.
SettingGroup::~SettingGroup() {
  while (!registrars_.empty()) registrars_.pop_back();
}

}  // namespace tb::settings
