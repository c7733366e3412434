// The custom difficulty's four values, which the characters and the shots
// on the player read during a mission.
#include "game_setup/game_setup.h"
#include "stage_words/stage_words.h"

using namespace tb;

namespace {

constexpr int32_t kCustomDifficulty = 3;

// The value screen 10 set while the custom difficulty is on, else the
// neutral constant; asked anew at every call.
double custom_value(PPCContext& ctx, uint8_t* base, uint32_t value, uint32_t neutral) {
  const bool custom = static_cast<int32_t>(slots::CurrentDifficulty.Call(ctx, base)) == kCustomDifficulty;
  return LoadF32(base, custom ? value : neutral);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AnimationRateForDifficulty) { return custom_value(ctx, base, kQ88Rate4, kConstA80); }
TB_GUEST_SIGNED_FUNCTION(CharacterFactorForDifficulty) { return custom_value(ctx, base, kQ88Rate1, kConstAD8); }
TB_GUEST_SIGNED_FUNCTION(ShotDamageFactorForDifficulty) { return custom_value(ctx, base, kQ88Rate2, kConstAD8); }
TB_GUEST_SIGNED_FUNCTION(ShotHitRateFactorForDifficulty) { return custom_value(ctx, base, kQ88Rate3, kConstAD8); }
