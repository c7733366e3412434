// What a firing hand does to the world in the current player's view pass:
// bullets, the pellets of items 15 and 16, strikes and item actions.
#include "active_objects/active_objects.h"
#include "player_control/player_record.h"
#include "player_hands/hand_block.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"

using namespace tb;
namespace {

constexpr uint32_t kPelletsPerShot = 5;
constexpr uint32_t kPlayerWord4888 = 4888;

// Codes listed here end the step before its switch, so they neither bump the item statistic nor
// trace a shot.
bool fires_nothing(int32_t code) {
  switch (code) {
    case 3: case 24: case 25: case 26: case 27: case 28: case 29: case 33: case 34:
    case 35: case 36: case 47: case 48: case 61: case 88:
      return true;
    default:
      return false;
  }
}

// The statistic goes up once per call, however many shots are traced: code 15 gives one bump and
// five traces, while an ordinary gun gives one of each.
void trace_bullets(PPCContext& ctx, uint8_t* base, uint32_t hand, int32_t code, uint32_t count) {
  CallGuest(ctx, base, slots::BumpItemStatistic, {static_cast<uint32_t>(code), 0});
  for (uint32_t i = 0; i < count; ++i) CallGuest(ctx, base, slots::TraceShot, {hand});
}

}  // namespace

TB_GUEST_FUNCTION(HandFireSteps) {
  CallGuest(ctx, base, slots::HandFireStep, {0});
  CallGuest(ctx, base, slots::HandFireStep, {1});
}

TB_GUEST_FUNCTION(HandFireStep) {
  // Any non-zero argument selects hand 1. It is read first because the later guest calls reuse the
  // registers.
  const uint32_t hand = ctx.r3.u32 != 0 ? 1 : 0;
  const uint32_t player = CurrentPlayerAddress(base);
  const hands::HandBlock& block = hands::Hand(base, player, hand);
  // A zero shot field means this hand has nothing to fire in this pass.
  if (block.shot == 0) return;
  const int32_t code = block.item;
  if (fires_nothing(code)) return;
  switch (code) {
    case 30: CallGuest(ctx, base, slots::SetPlayerBitAndPlaySound, {}); break;
    case 32: CallGuest(ctx, base, slots::HandFireEffectStep, {hand}); break;
    case 1:
    case 2: CallGuest(ctx, base, slots::HandMeleeStrike, {hand, static_cast<uint32_t>(code)}); break;
    case 15:
    case 16: trace_bullets(ctx, base, hand, code, kPelletsPerShot); break;
    case 40: CallGuest(ctx, base, slots::HandItemAction, {}); break;
    case 60: Store32(base, player + kPlayerWord4888, 0); break;
    // Every code not named above or in fires_nothing lands here as a single bullet, so a new item
    // that must not shoot needs its own entry.
    default: trace_bullets(ctx, base, hand, code, 1); break;
  }
}
