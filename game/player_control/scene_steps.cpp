// Per-frame steps of the current player run by the control code and the
// scene pass: the view-angle blend, the aim ray, the automatic reload
// request and the walks over the pool of loose hand models; the pool's
// acquisition and the player's impact point.
#include <cmath>

#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "player_control/hand_effects.h"
#include "players/hand_items.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "player_control/scene_steps.h"
#include "player_control/hand_effect_pieces.h"
#include "ai_commands/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

// The blend's state lives in the current player's record: ViewAngleBlendStep advances the ramp
// time there and publishes the value, while ViewAngleBlendRunning only compares length with time.
// The pool is a fixed array in which a model word of 0 marks a free record. ModelPoolAcquire
// claims a record by storing a model, and the draw and update walks then pass it to their piece
// routines for as long as that word is non-zero.
constexpr int32_t kMenuStatePlainTimeA = 5;
constexpr int32_t kMenuStatePlainTimeB = 12;

// The model word is read just before each call, so a record that an earlier call in the same walk
// freed or claimed further on is handled by its new state.
void walk_pool(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot) {
  for (uint32_t r = kHandEffectPool; r < kHandEffectPoolEnd; r += sizeof(HandEffectRecord)) {
    if (View<HandEffectRecord>(base, r).model != 0) CallGuest(ctx, base, slot, {r});
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ViewAngleBlendStep) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const float duration = p.field_ramp_length;
  float elapsed = p.field_ramp_time;
  float value;
  // A ramp with length and time both 0 takes the other branch, which avoids dividing by zero and
  // gives the end value at once.
  if (elapsed < duration) {
    const float dt = LoadF32(base, frame::kFloatClockStep);
    const int32_t menu = p.menu_state;
    // These two menu states advance by the plain clock step. In other states the menu level scales
    // it: level 0.5 with a step of 0.02 adds 0.01, and level 0 holds the blend still.
    elapsed = (menu == kMenuStatePlainTimeA || menu == kMenuStatePlainTimeB)
                  ? elapsed + dt
                  : std::fma(LoadF32(base, kMenuLevel), dt, elapsed);
    // Without this clamp a long frame would carry the value past its end.
    if (elapsed > duration) elapsed = duration;
    p.field_ramp_time = elapsed;
    const float from = p.field_ramp_from, to = p.field_ramp_to;
    const float slope = (to - from) / duration;
    // From 60 to 40 over length 2, the slope is -10, so a time of 1 gives 50.
    value = std::fma(slope, elapsed, from);
  } else {
    p.field_ramp_time = duration;
    value = p.field_ramp_to;
  }
  CurrentPlayerRecord(base).field_ramp_value = value;
  slots::SetCurrentPlayerFactor.Call(ctx, base, value);
  slots::ViewportSetFloat8.Call(ctx, base, value);
}

TB_GUEST_SIGNED_FUNCTION(ViewAngleBlendRunning) {
  const PlayerRecord& p = CurrentPlayerRecord(base);
  return float(p.field_ramp_length) > float(p.field_ramp_time) ? 1 : 0;
}

TB_GUEST_FUNCTION(AimRayFromScreenPoint) {
  const uint32_t origin = ctx.r3.u32, direction = ctx.r4.u32;
  const float zero = ImageFloat(base, kConstA80);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, origin + 4 * i, zero);
  const uint32_t aim_point = CurrentPlayerAddress(base) + offsetof(PlayerRecord, aim_point);
  slots::ScreenPointToViewVector.Call(ctx, base, aim_point, direction, ImageFloat(base, kConstAD8));
}

TB_GUEST_SIGNED_FUNCTION(HandIdleState9Step, uint32_t arg1) {
  hands::HandBlock& h = HandItems(base, arg1);
  // Items without an ammunition type have nothing to reload.
  if (items::ItemProperties(base, h.item).ammo_type == 0) return;
  // A state that is already queued is kept rather than replaced by the reload check.
  if (h.queued_state == 0) h.queued_state = hands::kReloadCheck;
}

TB_GUEST_SIGNED_FUNCTION(ModelPoolDrawStep) { walk_pool(ctx, base, slots::HandEffectPieceDraw); }

TB_GUEST_SIGNED_FUNCTION(ModelPoolUpdateStep) { walk_pool(ctx, base, slots::HandEffectPieceStep); }

// Returns the guest address of the first free record, or 0 when the pool is full, so callers must
// test the result. Passing model 0 would leave the record marked free. Only the model, position
// and orientation are written; any other field keeps its earlier contents.
TB_GUEST_SIGNED_FUNCTION(ModelPoolAcquire, uint32_t model, uint32_t matrix) {
  for (uint32_t r = kHandEffectPool; r < kHandEffectPoolEnd; r += sizeof(HandEffectRecord)) {
    HandEffectRecord& record = View<HandEffectRecord>(base, r);
    if (record.model != 0) continue;
    record.model = model;
    // Byte 48 starts the fourth row of four floats, the matrix's translation.
    for (uint32_t i = 0; i < 3; ++i) record.position[i] = LoadF32(base, matrix + 48 + 4 * i);
    slots::Matrix4x4To3.Call(ctx, base, matrix, r + uint32_t(offsetof(HandEffectRecord, orientation)));
    return r;
  }
  return 0;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_aim_ray_from_screen_point{tb::AiCommandsCallsUp().aim_ray_from_screen_point,
                                                          tb::slots::AimRayFromScreenPoint};
}  // namespace
