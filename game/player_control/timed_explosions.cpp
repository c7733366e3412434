// The sequence of explosions a stage script can set off around the current
// player: one every 15 to 29 ticks of game time, on a side picked by the
// step's call count.
#include <cmath>

#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "player_control/player_life.h"
#include "player_control/timed_explosions.h"
#include "players/player_record.h"
#include "player_control/player_support_calls.h"
#include "rex/logging.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "tb_pch/slot_named.h"

namespace tb {
namespace {

constexpr uint32_t kTimedExplosionKind = 18;
constexpr uint32_t kExplosionGapTicks = 15;

float Fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(life::RandomWord(ctx, base)) * ImageFloat(base, kConst36CC);
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_FUNCTION(PlayerExplosionStep) {
  const int32_t count = static_cast<int32_t>(Load32(base, kExplosionStepCount) + 1);
  Store32(base, kExplosionStepCount, static_cast<uint32_t>(count));
  const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
  if (Load32(base, kTimedExplosionsOn) == 0 || Load32(base, kAiLatchWordA) != 0 ||
      !(static_cast<int32_t>(Load32(base, kNextExplosionTime)) < now))
    return;
  const uint32_t body = Load32(base, CurrentPlayerAddress(base) + 428);
  auto& b = View<PositionRecord>(base, body);
  if (body == 0) {
    // No body to centre on (a player between lives); try again next step.
    rex::GetLogger("player")->debug("Timed explosion held back: the player has no body");
    return;
  }
  float x = b.x, y = b.y, z = b.z;
  const float spread = ImageFloat(base, kConstBD8), offset = ImageFloat(base, kConst3B24);
  switch (count % 4) {
    case 0: x = std::fmaf(Fraction(ctx, base), spread, x) + offset; break;
    case 1: x = x - std::fmaf(Fraction(ctx, base), spread, offset); break;
    case 2: z = std::fmaf(Fraction(ctx, base), spread, z) + offset; break;
    case 3: z = z - std::fmaf(Fraction(ctx, base), spread, offset); break;
    default: break;  // a count past the top of the word
  }
  const float lift = std::fmaf(Fraction(ctx, base), ImageFloat(base, kConstB7C), -ImageFloat(base, kConstB80));
  y = y + lift;

  {
    GuestFrame frame(ctx, 16, 10);
    const uint32_t point = frame.locals();
    auto& at = View<Vec3>(base, point);
    at.x = x;
    at.y = y;
    at.z = z;
    SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);
    SetStackArgument(base, ctx, 10, 0);
    // The effects stand above the player support.
    static const rex::GuestFunctionSlot& start_explosion = SlotNamed("StartExplosion");
    CallGuest(ctx, base, start_explosion, {0, point, b.triangle, kTimedExplosionKind, 0, 0, body + 48, 0});
  }
  const uint32_t w = life::RandomWord(ctx, base);
  Store32(base, kNextExplosionTime, static_cast<uint32_t>(now) + kExplosionGapTicks + w % kExplosionGapTicks);
}
