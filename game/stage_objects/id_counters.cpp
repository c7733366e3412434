// Network ids of placed things: the set-up serial of objects made while a
// network stage is set up, and each player's drop and spawn counters.
#include "stage_objects/id_counters.h"

using namespace tb;

namespace {

constexpr uint32_t kNoId = 0xFFFFFFFFu;

// The counter of player p: the value handed out now, the next one stored.
uint32_t take(uint8_t* base, uint32_t table, uint32_t p) {
  const uint32_t at = table + 4 * p;
  const uint32_t c = Load32(base, at);
  Store32(base, at, c + 1 >= kCounterLimit ? 0 : c + 1);
  return c;
}

void clear(uint8_t* base, uint32_t table) {
  for (uint32_t p = 0; p < kNetPlayers; ++p) Store32(base, table + 4 * p, 0);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetCounterNext) {
  if (Load8(base, kPositionNumberingOn) == 0) return static_cast<uint64_t>(-1);
  const uint32_t serial = Load32(base, kPositionSerialNext);
  Store32(base, kPositionSerialNext, serial + 1);
  return uint64_t{serial};
}

TB_GUEST_SIGNED_FUNCTION(NetSetupByteStore,
                         uint32_t arg1) { Store8(base, kPositionNumberingOn, static_cast<uint8_t>(arg1)); }
TB_GUEST_SIGNED_FUNCTION(NetCounterReset) { Store32(base, kPositionSerialNext, 0); }

// A player index past the four tables gets no id (and moves no counter).
// No id is -1 in the whole register; an id is zero-extended.
TB_GUEST_SIGNED_FUNCTION(SequenceCounterNext, uint32_t p, uint8_t flag_byte) {
  const uint32_t flag = flag_byte != 0 ? 1 : 0;
  if (p >= kNetPlayers) return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kNoId)));
  const uint32_t c = take(base, kSequenceCounters, p);
  return p | ((c * 2 | flag) * 4);
}

TB_GUEST_SIGNED_FUNCTION(SequenceCountersReset) { clear(base, kSequenceCounters); }

TB_GUEST_SIGNED_FUNCTION(NetCounterTableNext, uint32_t p) {
  if (p >= kNetPlayers) return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kNoId)));
  return uint64_t{p | (take(base, kIdCounters, p) * 4)};
}

TB_GUEST_SIGNED_FUNCTION(NetCounterTableReset) { clear(base, kIdCounters); }
