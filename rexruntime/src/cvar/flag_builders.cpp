// Entries of the runtime's plain settings.
#include <string>
#include <utility>

#include "rex/cvar.h"

namespace rex::cvar {
namespace {

// Builds registry entries for settings whose value lives in a variable of the caller. The parse
// and format functions capture that variable by reference, so it must outlive the entry. Its
// content at the time of the call becomes the default text, so it must be initialized before the
// builder runs.
FlagEntry base_entry(std::string name, FlagType type, std::string category, std::string description) {
  FlagEntry e;
  e.name = std::move(name);
  e.type = type;
  e.category = std::move(category);
  e.description = std::move(description);
  e.notify = [](std::string_view) {};
  return e;
}

}  // namespace

FlagEntry StringFlag(std::string name, std::string category, std::string description,
                     std::string& storage) {
  FlagEntry e = base_entry(std::move(name), FlagType::String, std::move(category), std::move(description));
  e.parse = [&storage](std::string_view text) {
    storage.assign(text);
    return true;
  };
  e.format = [&storage] { return storage; };
  e.default_value = storage;
  return e;
}

FlagEntry Int32Flag(std::string name, std::string category, std::string description,
                    int32_t& storage) {
  FlagEntry e = base_entry(std::move(name), FlagType::Int32, std::move(category), std::move(description));
  e.parse = [&storage](std::string_view text) {
    // A text that yields no number leaves the storage untouched, and the false return makes
    // ApplyText refuse the value.
    auto v = ParseInt32Prefix(text);
    if (v) storage = *v;
    return v.has_value();
  };
  e.format = [&storage] { return std::to_string(storage); };
  e.default_value = std::to_string(storage);
  return e;
}

FlagEntry BoolFlag(std::string name, std::string category, std::string description, bool& storage) {
  FlagEntry e = base_entry(std::move(name), FlagType::Bool, std::move(category), std::move(description));
  e.parse = [&storage](std::string_view text) {
    // ReadBoolText tells an unknown word from false, so "maybe" is refused and the old value
    // stays; ParseBoolText would turn it into false.
    const auto value = ReadBoolText(text);
    if (value) storage = *value;
    return value.has_value();
  };
  e.format = [&storage] { return std::string(storage ? "true" : "false"); };
  e.default_value = storage ? "true" : "false";
  return e;
}

}  // namespace rex::cvar
