/*
 * Reports guest words that read 0, logging each pair of address and fallback text once. The block
 * test and the float readers all go through NoteUnplacedZero, so they share one set of noted
 * pairs, and a mutex guards that set whenever it is filled, counted or cleared.
 */
#include "unplaced_zero.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "rex/logging.h"
#include "rex/memory.h"

namespace tb {
namespace {

std::mutex g_mutex;
// A word and what the feature reading it does instead: two features that
// read one word each log their own line.
std::set<std::pair<uint32_t, std::string>> g_noted;

}  // namespace

bool NoteUnplacedZero(uint32_t address, std::string_view names, std::string_view fallback) {
  {
    // The lock ends with this block, so the logger runs without it.
    std::lock_guard lock(g_mutex);
    if (!g_noted.emplace(address, std::string(fallback)).second) return false;
  }
  const bool several = names.find(',') != std::string_view::npos;
  rex::GetLogger("core")->warn("TBUNPLACED {} {} 0: {}", names, several ? "read" : "reads", fallback);
  return true;
}

bool UnplacedDataMissing(const uint8_t* base, uint32_t address, uint32_t bytes, std::string_view names,
                         std::string_view fallback) {
  // A count of 0 reads nothing and answers true.
  for (uint32_t i = 0; i < bytes; ++i)
    if (rex::Load8(base, address + i) != 0) return false;
  NoteUnplacedZero(address, names, fallback);
  return true;
}

float UnplacedFloatOr(const uint8_t* base, uint32_t address, float fallback, std::string_view names,
                      std::string_view what) {
  // The test is on the bits: a stored -0.0f (0x80000000) counts as filled and is returned.
  if (rex::Load32(base, address) != 0) return rex::LoadF32(base, address);
  NoteUnplacedZero(address, names, what);
  return fallback;
}

float UnplacedFloat(const uint8_t* base, uint32_t address, std::string_view names, std::string_view what) {
  return UnplacedFloatOr(base, address, 0.0f, names, what);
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
