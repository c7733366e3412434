// Small groups of values of the current player's record kept for code
// outside the player step: the two held slots and the player value of an
// object pass, the menu's progress value, the transition an AI command
// starts and the stance level with its side byte.
#include "players/present_players.h"
#include "player_control/player_frame.h"
#include "player_control/value_slots.h"
#include "players/player_record.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb {
namespace {

constexpr int32_t kSlotHoldTicks = 30;
constexpr uint32_t kStatPlayerValueByte = 106;


// One held slot: the value of the id it holds; a new id only once the old
// one has gone unreported for its hold time.
void SlotStep(const uint8_t* base, be<float>& slot_value, be<uint32_t>& slot_id, be<int32_t>& timer, int32_t id,
              float value) {
  if (timer >= 0) timer = timer - static_cast<int32_t>(Load32(base, tb::kFrameStep));
  if (id == static_cast<int32_t>(slot_id.get())) {
    slot_value = value;
  } else if (timer < 0) {
    timer = kSlotHoldTicks;
    slot_id = static_cast<uint32_t>(id);
    slot_value = value;
  }
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_FUNCTION(ObjectPlayerValue) {
  if (slots::CountPlayers.Call(ctx, base) == 1) {
    ctx.r3.u64 = CurrentPlayerRecord(base).vertical_aim_enable.get();
  } else {
    ctx.r3.u64 = Load8(base, Load32(base, kMissionStats) + kStatPlayerValueByte);
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectPlayerLeafB, int32_t arg1, double float1) {
  auto& pl = CurrentPlayerRecord(base);
  SlotStep(base, pl.vertical_aim_target, pl.vertical_aim_present, pl.vertical_aim_hold, arg1,
           static_cast<float>(float1));
}

TB_GUEST_SIGNED_FUNCTION(ObjectPlayerLeaf, int32_t arg1, double float1) {
  auto& pl = CurrentPlayerRecord(base);
  SlotStep(base, pl.horizontal_aim_target, pl.horizontal_aim_present, pl.horizontal_aim_hold, arg1,
           static_cast<float>(float1));
}

TB_GUEST_SIGNED_FUNCTION(MenuPlayerLeaf) {
  auto& pl = CurrentPlayerRecord(base);
  const float scale = ImageFloat(base, kConst3B10);
  float v;
  switch (pl.menu_state) {
    case 4: {
      const float rest = ImageFloat(base, kZoomStepTime) - pl.field_ramp_length;
      const float sum = rest + pl.field_ramp_time;
      v = scale * sum;
      break;
    }
    case 6: {
      const float left = pl.field_ramp_length - pl.field_ramp_time;
      v = scale * left;
      break;
    }
    case 5:
    case 12:
      v = ImageFloat(base, kConstAD8);
      break;
    default:
      v = ImageFloat(base, kConstA80);
      break;
  }
  return v;
}

TB_GUEST_SIGNED_FUNCTION(AiPlayerTransitionSetup, float length, float target) {
  auto& pl = CurrentPlayerRecord(base);
  pl.tint_fade_time = ImageFloat(base, kConstA80);
  pl.tint_fade_duration = length;
  for (uint32_t k = 0; k < 3; ++k) {
    const int32_t source = pl.tint_colour[k];
    pl.tint_fade_colour[k][0] = source;
    pl.tint_fade_colour[k][1] = source;
  }
  pl.tint_fade_alpha[0] = pl.tint_alpha;
  pl.tint_fade_alpha[1] = target;
}

TB_GUEST_SIGNED_FUNCTION(ChangeStanceLevel, int32_t amount, uint32_t arg2) {
  const uint8_t side = static_cast<uint8_t>(arg2 & 0xFF);
  auto& pl = CurrentPlayerRecord(base);
  const uint8_t held = pl.stance_lock;
  // A low stance taken by one side stays until that side changes it, or
  // the player stands upright.
  if (held != 0 && held != side && pl.stance != 2) return;
  int32_t level = pl.stance + amount;
  if (level < 0) level = 0;
  if (level >= 3) level = 2;
  pl.stance = level;
  pl.stance_lock = level == 0 ? side : 0;
}
