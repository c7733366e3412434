// The cast character of screen 4: its camera, its little script (walk in,
// turn, fire the action, turn to a final facing) and its drawing inside the
// opening's stencil mark.
#include <cmath>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "console_d3d/console_d3d.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/modifier_records.h"
#include "players/option_bits.h"
#include "players/player_options.h"
#include "game_pools/pools.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "unplaced_zero.h"

using namespace tb;
using display::F;
using display::kStencilMark;

namespace {

constexpr uint32_t kActionSound = 111, kDrawingWord = 80, kBigHeadModifier = 12;
// The walk count is set to 137 when the turn starts and rises by one a step, so the speed ramp at
// 212 comes 75 steps into the turn.
constexpr int32_t kTurnWalkFrame = 137, kFinalRampFrame = 212;
constexpr uint32_t kStencilEqual = 2, kStencilAlways = 7, kKeepReference = 255;

// An index outside the table, such as -1, falls back to entry 0, so callers need no range check.
const CastEntry& entry(uint8_t* base) {
  const int32_t i = DisplayState(base).cast_index;
  return DisplaySettings(base).cast[i >= 0 && i < static_cast<int32_t>(kCastEntries) ? i : 0];
}
uint32_t part_count(const uint8_t* base, uint32_t model) { return Load16(base, View<AnimatedModel>(base, model).header + 14); }

struct Root {
  float x, y, z;
};
Root root_position(PPCContext& ctx, uint8_t* base, uint32_t model) {
  GuestFrame frame(ctx, 16);
  slots::ModelGetRootPosition.Call(ctx, base, model, frame.locals());
  return {LoadF32(base, frame.locals()), LoadF32(base, frame.locals() + 4), LoadF32(base, frame.locals() + 8)};
}

// Counts the step, waits until the root has come far enough, then starts the turn once and arms
// fire_action. It runs first in a step because it resets the count that fire_action compares in
// that same step.
void walk_and_turn(PPCContext& ctx, uint8_t* base, uint32_t model) {
  ModelDisplayState& s = DisplayState(base);
  s.walk_frame = s.walk_frame + 1;
  const Root r = root_position(ctx, base, model);
  // With an eye z of 100 and a turn distance of 30 the walk goes on while the root's z is below
  // 70; from 70 on the code below takes over.
  if (r.z < DisplaySettings(base).eye[2] - F(base, kTurnDistance)) return;
  const uint32_t turn = Load32(base, kTurnAnimationRecord);
  // Without its turn (a player's copy) the character keeps its pose there.
  if (turn == 0) {
    NoteUnplacedZero(kTurnAnimationRecord, "kTurnAnimationRecord, kTurnStartFrame",
                     "screen 4's cast character does not turn at the end of its walk");
    return;
  }
  // Either test means the turn has already begun: it is still playing, or the action has replaced
  // it. Without the second test the turn would start over as soon as the action's animation took
  // its place.
  if (View<AnimatedModel>(base, model).anim == turn || DisplayState(base).action_done != 0) {
    if (DisplayState(base).walk_frame == kFinalRampFrame) {
      slots::AnimRampSpeed.Call(ctx, base, model, F(base, kFinalSpeed), F(base, kFinalSpeed + 4));
    }
    return;
  }
  if (entry(base).alternate_pose != 0) {
    slots::AnimRampSpeed.Call(ctx, base, model, F(base, kAlternateSpeed), F(base, kConstA80));
  }
  slots::AnimStart.Call(ctx, base, model, turn, static_cast<uint32_t>(0), F(base, kTurnStartFrame),
                        F(base, kCastTurnSpeed), F(base, kTurnBlend));
  // Arming goes together with setting the count: action frames are measured on the scale that
  // starts at 137 here, so a frame of 150 fires 13 steps later.
  DisplayState(base).action_armed = 1;
  DisplayState(base).walk_frame = kTurnWalkFrame;
}

// Bit 0 of the turn flags is never cleared, so the facing of the first
// visit that turned stays for the rest of the run.
void final_turn(PPCContext& ctx, uint8_t* base, uint32_t model) {
  // fire_action sets action_done when it starts an action animation. It runs after this in a step,
  // so the turning begins one step later; an entry without such an animation leaves the flag
  // alone.
  if (DisplayState(base).action_done == 0) return;
  if ((DisplayState(base).turn_flags & 1u) == 0) {
    DisplayState(base).turn_flags = DisplayState(base).turn_flags | 1u;
    DisplayState(base).target_facing = entry(base).final_facing;
  }
  float f = slots::ModelRootStateValue.Call(ctx, base, model);
  const float target = DisplayState(base).target_facing, step = DisplaySettings(base).turn_step;
  // Moves by one step and stops exactly on the target: from 1.0 towards 1.25 by 0.1 it gives 1.1,
  // 1.2, 1.25. Once there, the else branch steps below the target and the clamp puts it back, so
  // the facing holds.
  if (target > f) {
    f += step;
    if (f > target) f = target;
  } else {
    f -= step;
    if (f < target) f = target;
  }
  slots::ModelSetRootAngle.Call(ctx, base, model, f);
}

// True only in the step whose shot fires; that answer lights the prop's effect nodes. The action
// waits for the armed state and an exact match of the walk count, with 0 in the entry meaning the
// default frame.
bool fire_action(PPCContext& ctx, uint8_t* base, uint32_t model) {
  if (DisplayState(base).action_armed == 0) return false;
  const CastEntry& e = entry(base);
  const float frame = e.action_frame != 0.0f ? static_cast<float>(e.action_frame) : F(base, kDefaultActionFrame);
  if (frame != static_cast<float>(static_cast<int32_t>(DisplayState(base).walk_frame))) return false;
  bool shot = false;
  if (e.action_animation != 0) {
    slots::AnimStart.Call(ctx, base, model, static_cast<uint32_t>(entry(base).action_animation),
                          static_cast<uint32_t>(0), F(base, kConstA80), F(base, kCastTurnSpeed), F(base, kTurnBlend));
    slots::AnimSetFrame.Call(ctx, base, model, static_cast<float>(entry(base).action_seek_frame));
    DisplayState(base).action_done = 1;
  }
  if (entry(base).action_shot != 0) {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kActionSound,
                                static_cast<uint32_t>(0), Load32(base, kEffectsBankWord), static_cast<uint32_t>(0), static_cast<uint32_t>(0));
    shot = true;
  }
  DisplayState(base).action_armed = 0;
  return shot;
}

// The prop's first and third special nodes show only in the frame the shot fires.
void show_effect_nodes(PPCContext& ctx, uint8_t* base, uint32_t prop, uint32_t effect) {
  const ModelHeader& header = View<AnimatedModel>(base, prop).header.at(base);
  const int32_t count = header.optional_parts;
  const uint32_t table = header.special_nodes;
  // A slot of the node table is read only if the count covers it: the first needs one entry, the
  // third, 8 bytes in, needs three.
  const uint32_t first = count > 0 ? Load32(base, table) : 0, third = count > 2 ? Load32(base, table + 8) : 0;
  // Written on each draw, with 0 as well as 1, so a flash shown in one frame is taken back in the
  // next.
  if (first != 0) Store16(base, slots::ModelNodeState.Call(ctx, base, prop, first), static_cast<uint16_t>(effect));
  if (third != 0) Store32(base, slots::ModelNodeState.Call(ctx, base, prop, third), effect);
}

}  // namespace

// Builds the camera, lends it to the current player for the draw and puts the player's own
// matrices back. One animation step is asked for per call.
TB_GUEST_FUNCTION(DrawDisplayCharacter) {
  const uint32_t model = DisplayState(base).character_model;
  if (model == 0) return;
  slots::DisplayAspectFactor.Call(ctx, base);
  const float aspect = static_cast<float>(ctx.f1.f64);
  const uint32_t projection = ParityHalf(base, offsetof(ModelDisplayState, projection));
  slots::Matrix4Perspective.Call(ctx, base, projection, F(base, kCharacterPerspective),
                                 F(base, kCharacterPerspective + 4) * aspect, F(base, kCharacterPerspective + 8), F(base, kCharacterPerspective + 12));

  const Root r = root_position(ctx, base, model);
  const ModelDisplaySettings& k = DisplaySettings(base);
  const float blend = k.camera_blend, rest = F(base, kConstAD8) - blend;
  const float root[3] = {r.x, r.y, r.z};
  float look[3];
  // The aim lies between the eye's offset point and the root. With a blend of 0.25 and a rest of
  // 0.75, 8 and 4 give 8 * 0.25 + 4 * 0.75 = 5, so the camera follows the character partly.
  for (int i = 0; i < 3; ++i) look[i] = std::fma(k.eye[i] + k.look_offset[i], blend, root[i] * rest);
  GuestFrame frame(ctx, 64 + 16);
  // The 16 spare bytes pay for rounding up to a multiple of 16: a frame at an address ending in 4
  // loses 12, and 68 remain for the 64-byte matrix.
  const uint32_t view = (frame.locals() + 15) & ~15u;
  const float floats[9] = {k.eye[0], k.eye[1], k.eye[2], look[0], look[1], look[2], k.up[0], k.up[1], k.up[2]};
  for (unsigned i = 0; i < 9; ++i) ctx.fpr(1 + i).f64 = floats[i];
  CallGuest(ctx, base, slots::MatrixLookAt, {view});

  const uint32_t saved_view = slots::CurrentPlayerWord4492.Call(ctx, base);
  const uint32_t saved_projection = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::CurrentPlayerSetWord4484.Call(ctx, base, projection);
  slots::CurrentPlayerSetWord4492.Call(ctx, base, view);
  slots::AnimateAndDrawCastModel.Call(ctx, base, 1u, view);
  // The view lives in this function's frame, so the player must not keep its address after the
  // return.
  slots::CurrentPlayerSetWord4492.Call(ctx, base, saved_view);
  slots::CurrentPlayerSetWord4484.Call(ctx, base, saved_projection);
}

TB_GUEST_SIGNED_FUNCTION(AnimateAndDrawCastModel, uint32_t steps, uint32_t view) {
  const uint32_t model = DisplayState(base).character_model;
  if (model == 0) return;
  bool effect = false;
  if (slots::FrameFlagByte.Call(ctx, base) == 0) {
    for (uint32_t i = 0; i < steps; ++i) {
      walk_and_turn(ctx, base, model);
      final_turn(ctx, base, model);
      // Kept across the loop: with several steps in one call, a shot in an earlier one still
      // shows.
      if (fire_action(ctx, base, model)) effect = true;
      slots::AnimAdvance.Call(ctx, base, model, 1, 1u);
    }
  }
  slots::SetModelDisplayFlag.Call(ctx, base);
  slots::SetModelOverlayAlpha.Call(ctx, base, kDrawingWord);
  slots::ModelUpdateRootNode.Call(ctx, base, model);
  const uint32_t prop = DisplayState(base).prop_model;
  if (prop != 0) show_effect_nodes(ctx, base, prop, effect ? 1 : 0);

  GuestFrame frame(ctx, 48);
  const uint32_t walk = frame.locals();
  rex::FillBytes(base, walk, 0, 48);
  auto& draw = View<ModelDrawContext>(base, walk);
  draw.base_matrix = view;
  draw.word4 = 1;
  draw.flags = 3;
  const uint32_t parts = part_count(base, model);
  const uint32_t buffer = slots::CurrentPoolAlloc.Call(ctx, base, 64 * parts);
  draw.part_matrices = buffer;
  slots::AnimUpdateMatrices.Call(ctx, base, walk, model);
  // The callback has no guest address the joint walk could call, so it runs
  // over the finished part matrices, in part order.
  if (buffer != 0)
    for (uint32_t part = 0; part < parts; ++part) slots::CastJointScaleCallback.Call(ctx, base, part,
                                                                                     buffer + 64 * part);
  if (prop != 0) {
    // The prop hangs from the character's attachment part when there is one, else it is placed
    // straight from the view. It reuses the walk context with its own buffer, so this has to
    // follow the character's matrices.
    const uint32_t node = CastAttachmentNode(base, model);
    View<ModelDrawContext>(base, walk).base_matrix =
        node != 0 ? slots::ModelPartMatrix.Call(ctx, base, model, node, 0u) : view;
    View<ModelDrawContext>(base, walk).part_matrices =
        slots::CurrentPoolAlloc.Call(ctx, base, 64 * part_count(base, prop));
    slots::ModelTakePartMatrices.Call(ctx, base, walk, prop);
  }

  // Only pixels that already carry the opening's mark pass, for character and prop alike.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, {display::Device(base), 1});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, {display::Device(base), kStencilEqual});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, {display::Device(base), kStencilMark});
  slots::DrawModel.Call(ctx, base, model, 0u, kKeepReference, 1u, 0u, 0u, 0u);
  if (prop != 0) {
    slots::DrawModelWithBuffers.Call(ctx, base, prop, 0u, kKeepReference, 0u);
    slots::ModelWalkNodes.Call(ctx, base, walk, prop);
  }
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, {display::Device(base), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, {display::Device(base), kStencilAlways});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, {display::Device(base), 0});
}

TB_GUEST_SIGNED_FUNCTION(CastJointScaleCallback, uint32_t part, uint32_t matrix) {
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kBigHeadModifier) == 0) return;
  // Part 0 takes the first factor, parts 2 and 3 the second, and part 1 with those from 4 up the
  // third.
  const uint32_t factor = part == 0 ? kPartScales : part == 2 || part == 3 ? kPartScales + 4 : kPartScales + 8;
  slots::MatrixScale3x3.Call(ctx, base, F(base, factor), matrix);
}
