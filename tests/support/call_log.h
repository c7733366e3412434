#pragma once
// The order in which a set of guest functions is called: each one becomes a
// double that appends its name to one log, then runs its own body when given.
#include <map>
#include <string>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

class CallLog {
 public:
  // Logs every slot of `slots`; `bodies` (by slot name) add results.
  void Watch(GuestBench& bench, std::initializer_list<rex::GuestFunctionSlot*> slots,
             const std::map<std::string, DoubleBody>& bodies = {});
  // Adds one watched slot with a body, in place of a plain entry.
  void Watch(GuestBench& bench, rex::GuestFunctionSlot& slot, DoubleBody body);

  const std::vector<std::string>& names() const { return names_; }
  void Clear() {
    names_.clear();
    calls_.clear();
  }
  // The log restricted to the given names, in call order.
  std::vector<std::string> Only(std::initializer_list<std::string> keep) const;
  size_t Count(const std::string& name) const;
  // The registers of every call of one function, in call order.
  Recorded<RecordedCall> Calls(const std::string& name) const;

 private:
  std::vector<std::string> names_;
  std::vector<RecordedCall> calls_;
};

}  // namespace tb::test
