/*
 * Registers a handler that appends each reported outcome to a list under a mutex, and clears it on
 * destruction because the handler holds a pointer to this object.
 */
#pragma once
// The save outcomes the writers report while one lives, in order.
#include <mutex>
#include <utility>
#include <vector>

#include "rex/save_report.h"

namespace tb::test {

class SaveResults {
 public:
  SaveResults() {
    rex::SetSaveResultHandler([this](const rex::SaveResult& r) {
      std::lock_guard lock(mutex_);
      results_.push_back(r);
    });
  }
  ~SaveResults() { rex::SetSaveResultHandler({}); }
  SaveResults(const SaveResults&) = delete;
  SaveResults& operator=(const SaveResults&) = delete;

  // Empties the list too, so a second call gives just the outcomes that came in between.
  std::vector<rex::SaveResult> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<rex::SaveResult> results_;
};

}  // namespace tb::test
