#pragma once
// Every live guest thread state, kept by the thread code and read by the
// diagnostics' thread list and region query.
#include <mutex>
#include <vector>

#include "rex/thread.h"

namespace rex::detail {

struct ThreadList {
  std::mutex mutex;
  std::vector<ThreadState*> states;
};
ThreadList& thread_list();

}  // namespace rex::detail
