/*
 * Builds registry entries whose parse and format functions work directly on a variable of the
 * test. They keep a reference to it, so the variable must outlive the entry and the registrar that
 * takes it. The default is read when the entry is built, so the variable needs its starting value
 * by then.
 */
#pragma once
// Settings of the registry's own tests, with storage owned by the test.
#include <cstdlib>
#include <string>

#include "rex/cvar.h"

namespace tb::test {

inline rex::cvar::FlagEntry TestIntEntry(const std::string& name, int32_t& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = name;
  entry.type = rex::cvar::FlagType::Int32;
  entry.category = "Test";
  entry.description = "test integer " + name;
  // A refused text returns false and leaves the variable as it was.
  entry.parse = [&storage](std::string_view text) {
    auto value = rex::cvar::ParseInt32Prefix(text);
    if (value) storage = *value;
    return value.has_value();
  };
  entry.format = [&storage] { return std::to_string(storage); };
  entry.default_value = entry.format();
  return entry;
}

inline rex::cvar::FlagEntry TestDoubleEntry(const std::string& name, double& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = name;
  entry.type = rex::cvar::FlagType::Double;
  entry.category = "Test";
  entry.description = "test double " + name;
  entry.parse = [&storage](std::string_view text) {
    auto value = rex::cvar::ParseDoubleText(text);
    if (value) storage = *value;
    return value.has_value();
  };
  // The text has six decimals, so a default of 1.0 reads "1.000000".
  entry.format = [&storage] { return rex::cvar::FormatDouble(storage); };
  entry.default_value = entry.format();
  return entry;
}

inline rex::cvar::FlagEntry TestStringEntry(const std::string& name, std::string& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = name;
  entry.type = rex::cvar::FlagType::String;
  entry.category = "Test";
  entry.description = "test text " + name;
  // Every text is taken here; a list of allowed texts is the registry's to apply.
  entry.parse = [&storage](std::string_view text) {
    storage = std::string(text);
    return true;
  };
  entry.format = [&storage] { return storage; };
  entry.default_value = storage;
  return entry;
}

inline rex::cvar::FlagEntry TestBoolEntry(const std::string& name, bool& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = name;
  entry.type = rex::cvar::FlagType::Bool;
  entry.category = "Test";
  entry.description = "test switch " + name;
  entry.parse = [&storage](std::string_view text) {
    const auto value = rex::cvar::ReadBoolText(text);
    if (value) storage = *value;
    return value.has_value();
  };
  // Whatever spelling was given, such as "ON", the value reads back as "true" or "false".
  entry.format = [&storage] { return std::string(storage ? "true" : "false"); };
  entry.default_value = entry.format();
  return entry;
}

}  // namespace tb::test
