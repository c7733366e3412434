#include "unplaced_zero.h"

#include <mutex>
#include <set>

#include "rex/logging.h"

namespace tb {
namespace {

std::mutex g_mutex;
std::set<uint32_t> g_noted;

}  // namespace

bool NoteUnplacedZero(uint32_t address, std::string_view name, std::string_view fallback) {
  {
    std::lock_guard lock(g_mutex);
    if (!g_noted.insert(address).second) return false;
  }
  rex::GetLogger("core")->warn("TBUNPLACED {} reads 0: {}", name, fallback);
  return true;
}

int UnplacedZeroCount() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_noted.size());
}

void ResetUnplacedZeroForTesting() {
  std::lock_guard lock(g_mutex);
  g_noted.clear();
}

}  // namespace tb
