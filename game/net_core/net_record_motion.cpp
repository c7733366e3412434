// The network object's motion reset: its remote placement starts over with
// no velocity, the lowest catch-up and a snap, and the samples its history
// still holds go back to their pool.
#include "matchmaking/net_players.h"
#include "matchmaking/remote_placement.h"
#include "net_replication/player_motion.h"

using namespace tb;

TB_GUEST_FUNCTION(NetRecordMotionReset) {
  const uint32_t o = ctx.r3.u32;
  // The game's zero vector.
  for (uint32_t i = 0; i < 3; ++i) Store32(base, o + kRecordVelocity + 4 * i, Load32(base, kConst62E20 + 4 * i));
  Store8(base, o + kRecordSnapRequest, 1);
  StoreF32(base, o + kRecordCatchUp, ImageFloat(base, kMotionZero));
  if (const uint32_t history = Load32(base, o + kNetObjectReceiveRecord))
    CallGuest(ctx, base, slots::SampleHistoryClear, {history});
}
