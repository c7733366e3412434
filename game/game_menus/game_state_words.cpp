// The step clock, the debug mode words' switches and the small numeric
// routines beside them; the game-state words and their readers stand in
// stage_words/game_state_words.h.
#include <cmath>

#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "net_transport/net_transport.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "characters/characters.h"
#include "stage_objects/stage_objects.h"
#include "game_audio/game_audio.h"
#include "game_pads/pads.h"
#include "player_control/player_control.h"

using namespace tb;

namespace {

}  // namespace

// Keeps the step clock's stamps and tick totals in guest memory, beside a few small switches and
// choices. FrameClockReset makes both stamps equal, so a difference taken right after it is zero.
// StepTicksSet then shifts the last stamp and the tick total into their previous words before
// writing new ones, and FrameClockTick runs the same step after raising the tick flag.
TB_GUEST_SIGNED_FUNCTION(FrameClockReset) {
  const uint32_t now = slots::NetTimeSinceBase.Call(ctx, base);
  Store32(base, kFrameStampLast, now);
  Store32(base, kFrameStampPrev, now);
}

// Each old value must be copied before it is overwritten, or last and previous would match. From a
// total of 100, n = 2 leaves 100 as the previous total and 102 as the total, with the step kept as
// integer 2 and as 2.0 in two float words.
TB_GUEST_SIGNED_FUNCTION(StepTicksSet, int32_t n) {
  Store32(base, kFrameStampPrev, Load32(base, kFrameStampLast));
  Store32(base, kFrameStampLast, static_cast<uint32_t>(slots::NetTimeSinceBase.Call(ctx, base)));
  const uint32_t total = Load32(base, kTickTotal);
  Store32(base, kTickTotalPrev, total);
  Store32(base, kTickTotal, total + static_cast<uint32_t>(n));
  Store32(base, kFrameTicks, static_cast<uint32_t>(n));
  StoreF32(base, kFrameTicksFloatA, static_cast<float>(n));
  StoreF32(base, frame::kFloatClockStep, static_cast<float>(n));
}

TB_GUEST_SIGNED_FUNCTION(FrameClockTick, int32_t ticks) {
  Store32(base, kFrameTickFlag, 1);
  slots::StepTicksSet.Call(ctx, base, ticks);
}

// w1 is compared whatever the count; a tie costs two draws, the second's low
// bit deciding.
TB_GUEST_FUNCTION(PickHighestOfFour) {
  const int32_t n = ctx.r3.s32;
  const int32_t w[4] = {ctx.r4.s32, ctx.r5.s32, ctx.r6.s32, ctx.r7.s32};
  uint32_t best = 0;
  int32_t top = w[0];
  for (uint32_t i = 1; i < 4; ++i) {
    // With n = 3 and values 5, 9, 9, 12, index 1 takes the lead, index 2 ties and draws, and the
    // loop ends before the 12 is compared.
    if (i >= 2 && n <= static_cast<int32_t>(i)) break;
    if (w[i] > top) {
      best = i;
      top = w[i];
    } else if (w[i] == top) {
      slots::RandomInt.Call(ctx, base);
      if (slots::RandomInt.Call(ctx, base) & 1) best = i;
    }
  }
  ctx.r3.u64 = best;
}


TB_GUEST_SIGNED_FUNCTION(DebugModeWordsOff) {
  slots::RecordViewPositionMark.Call(ctx, base);
  Store32(base, kDebugModeWordB, 0);
  Store32(base, kDebugModeWordA, 0);
}

TB_GUEST_SIGNED_FUNCTION(DebugModeWordsOn) {
  Store32(base, kDebugModeWordB, 2);
  Store32(base, kDebugModeWordA, 2);
}

TB_GUEST_SIGNED_FUNCTION(IteratorBaseDelete, uint32_t record, uint32_t flags) {
  // The table is written before the free, while the record is still allocated. The address comes
  // back even when bit 0 freed it, so a caller that set the bit must not read through it.
  Store32(base, record, kIteratorBaseTable);
  if (flags & 1) slots::GameFree.Call(ctx, base, record);
  return record;
}

TB_GUEST_FUNCTION(GameTypeCheckB) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  // A type above 6 comes back unchanged, so 9 gives 9.
  ctx.r3.u64 = type > 6 ? type : (type == 1 ? 0 : 1);
}
