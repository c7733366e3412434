// What the game reads back from the front end during a mission: the custom
// difficulty's four values and each player's item pair.
#include "front_end_setup/front_end_setup.h"
#include "stage_words.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"

using namespace tb;

namespace {

constexpr int32_t kCustomDifficulty = 3;

// The value screen 10 set while the custom difficulty is on, else the
// neutral constant; asked anew at every call.
void custom_value(PPCContext& ctx, uint8_t* base, uint32_t value, uint32_t neutral) {
  const bool custom = static_cast<int32_t>(CallGuest(ctx, base, slots::CurrentDifficulty, {})) == kCustomDifficulty;
  ctx.f1.f64 = LoadF32(base, custom ? value : neutral);
}

}  // namespace

TB_GUEST_FUNCTION(AnimationRateForDifficulty) { custom_value(ctx, base, kQ88Rate4, kConstA80); }
TB_GUEST_FUNCTION(CharacterFactorForDifficulty) { custom_value(ctx, base, kQ88Rate1, kConstAD8); }
TB_GUEST_FUNCTION(ShotDamageFactorForDifficulty) { custom_value(ctx, base, kQ88Rate2, kConstAD8); }
TB_GUEST_FUNCTION(ShotHitRateFactorForDifficulty) { custom_value(ctx, base, kQ88Rate3, kConstAD8); }

TB_GUEST_FUNCTION(RecordPlayerItemPair) {
  const uint32_t first = ctx.r3.u32, second = ctx.r4.u32;
  const uint32_t player = CallGuest(ctx, base, slots::GetCurrentPlayerIndex, {});
  if (player > 3) return;  // four entries only
  Store32(base, kPlayerCarryPairs + 8 * player, first);
  Store32(base, kPlayerCarryPairs + 8 * player + 4, second);
}
