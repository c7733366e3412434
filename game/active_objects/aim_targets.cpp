// The aim help's targets on the current player: the scene pass's aim step
// offers the best drawn thing each frame, and a new one replaces the kept one
// only once that was held long enough, so the help does not flick between two.
#include "active_objects/aim_targets.h"
#include "players/player_record.h"

using namespace tb;

namespace {

constexpr int32_t kTargetHoldTicks = 30;

// (target, f1 value) on one of the record's two target triples.
void offer_target(PPCContext& ctx, uint8_t* base, uint32_t target, double float1, be<float>& value, be<uint32_t>& kept, be<int32_t>& hold) {
  if (hold.get() >= 0) hold = hold.get() - static_cast<int32_t>(Load32(base, kFrameStep));
  if (target != kept.get()) {
    if (hold.get() >= 0) return;
    kept = target;
    hold = kTargetHoldTicks;
  }
  value = static_cast<float>(float1);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AimTargetVertical, uint32_t target, double float1) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  offer_target(ctx, base, target, float1, p.vertical_aim_target, p.vertical_aim_present, p.vertical_aim_hold);
}

TB_GUEST_SIGNED_FUNCTION(AimTargetHorizontal, uint32_t target, double float1) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  offer_target(ctx, base, target, float1, p.horizontal_aim_target, p.horizontal_aim_present, p.horizontal_aim_hold);
}
