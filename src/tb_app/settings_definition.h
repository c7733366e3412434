#pragma once
// How one of the port's settings is defined: its storage (owned by the
// defining file), an accessor returning a reference to it, and the entry
// handed to the registry with the standard text callbacks of its type. The
// callbacks only store or format; ranges and allowed texts travel with the
// entry and are the registry's business.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rex/cvar.h"

namespace tb::settings {

// Entries bound to their storage; the default text is the storage's current
// (initial) value in its text form. A boolean takes the texts of
// rex::cvar::ReadBoolText and refuses others.
rex::cvar::FlagEntry BoolEntry(std::string name, std::string category, std::string description,
                               bool& storage);
rex::cvar::FlagEntry Int32Entry(std::string name, std::string category, std::string description,
                                int32_t& storage);
rex::cvar::FlagEntry DoubleEntry(std::string name, std::string category, std::string description,
                                 double& storage);
rex::cvar::FlagEntry StringEntry(std::string name, std::string category, std::string description,
                                 std::string& (*accessor)());
// The entry of run-time state shared by name (see FlagEntry::internal).
rex::cvar::FlagEntry Internal(rex::cvar::FlagEntry entry);

// The registrars of one source file's settings, in registration order; they
// unregister in the reverse order when the group is destroyed at exit.
class SettingGroup {
 public:
  SettingGroup() = default;
  SettingGroup(SettingGroup&&) = default;
  SettingGroup& operator=(SettingGroup&&) = delete;
  ~SettingGroup();

  rex::cvar::FlagRegistrar& Add(rex::cvar::FlagEntry&& entry);
  size_t size() const { return registrars_.size(); }

 private:
  std::vector<std::unique_ptr<rex::cvar::FlagRegistrar>> registrars_;
};

}  // namespace tb::settings
