// Screen 4, the scripted scene of the start-up chain: two discs cross, an
// opening comes to rest, the cast character acts inside it, the red overlay
// plays, the opening wobbles and drops, the picture turns red and fades to
// black, and screen 5 follows. A button skips it.
#include <cmath>
#include <string_view>

#include "active_objects/active_objects.h"
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "console_d3d/console_d3d.h"
#include "core_matrix4/matrix4.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "game_menus/modifiers.h"
#include "players/option_bits.h"
#include "game_pads/pads.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "unplaced_zero.h"

using namespace tb;
using display::F;
using display::kStencilMark;

namespace {

// Runs a timed scene as a chain of numbered states, 2 to 9, kept in the settings record.
// ModelDisplayEnter builds the projection, discs, character and prop and sets state 2;
// ModelDisplayDraw both draws and advances the chain, so its speed follows the draw calls.
// ModelDisplayUpdate leaves for another screen at state 9 or on a button, and ModelDisplayLeave
// releases the models and takes back the character's modifier. The states hand positions to one
// another through the shared display state: lead_x is first the lead disc's place, then the
// opening's, and trail_x later becomes the centre of the wobble.
constexpr int16_t kTrailStart = 66, kTrailRestart = 200, kTrailFall = 6;
constexpr int32_t kDotGrey = 230, kOpeningColour = -1;  // a shade below 0: shaded by angle
constexpr uint32_t kPropStatesAsset = 191;
constexpr int32_t kWalkLead = 68;
constexpr uint32_t kStencilReplace = 2, kStencilKeep = 0;
constexpr uint32_t kTriangles = 4, kTwoTriangles = 2;
constexpr uint32_t kAnyButton = 0xFFFF;

float zero(const uint8_t* base) { return F(base, kConstA80); }
float one(const uint8_t* base) { return F(base, kConstAD8); }
bool paused(PPCContext& ctx, uint8_t* base) { return slots::FrameFlagByte.Call(ctx, base) != 0; }
uint32_t state_field(size_t offset) { return kModelDisplayState + static_cast<uint32_t>(offset); }

// Records the next screen in three words and does nothing else; the caller carries on after it.
void start_over(uint8_t* base, uint32_t screen) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, 0);
  Store32(base, kJumpScreen, screen);
}

void translation(PPCContext& ctx, uint8_t* base, uint32_t out, float x, float y, float z) {
  slots::Matrix4Translation.Call(ctx, base, out, x, y, z);
}

// The operation's setter is passed in as a slot, so one helper can both set the marking up and put
// it back. The reference value is written on the disabling call as well.
void stencil(PPCContext& ctx, uint8_t* base, uint32_t enable, const rex::GuestFunctionSlot& op, uint32_t value,
             uint32_t ref) {
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, {display::Device(base), enable});
  CallGuest(ctx, base, op, {display::Device(base), value});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, {display::Device(base), ref});
}

void quad_preset(PPCContext& ctx, uint8_t* base, float r, float g, float b, float a) {
  slots::DrawQuadPreset.Call(ctx, base, r, g, b, a);
}

// A colour as three words, red first.
struct ColourWords {
  be<uint32_t> red, green, blue;
};
uint32_t packed(const uint8_t* base, uint32_t rgb) {
  const auto& c = View<ColourWords>(base, rgb);
  // Only the low byte of a colour word counts and alpha is forced to full: the words 255, 255, 255
  // give 0xFFFFFFFF and 0, 0, 0 give 0xFF000000.
  return 0xFF000000u | (c.red & 0xFF) << 16 | (c.green & 0xFF) << 8 | (c.blue & 0xFF);
}

// The write position is taken by reference and moved on by one vertex, so calls in a row fill the
// batch in order.
void vertex(uint8_t* base, uint32_t& p, float x, float y, float z, uint32_t colour, float u, float v) {
  QuadVertex& q = View<QuadVertex>(base, p);
  q.x = x;
  q.y = y;
  q.z = z;
  q.colour = colour;
  q.u = u;
  q.v = v;
  p += sizeof(QuadVertex);
}

// Visit 1 shows the default character; visits 2 to 4 may draw another one
// time in three, later visits whenever a local user has completed enough.
int32_t pick_cast(PPCContext& ctx, uint8_t* base) {
  // The count is raised after this pick, so it reads 0 on the first visit and 1 to 3 on the second
  // to fourth.
  const int32_t visits = DisplayState(base).visit_count;
  if (visits <= 0) return 0;
  if (visits < 4 && slots::RandomInt.Call(ctx, base) % 3 != 0) return 0;
  if (slots::AnyUserFinishedStage17.Call(ctx, base) == 0) return 0;
  // A table of fewer than two entries has nothing to pick from.
  // The table holds twelve entries whatever the count says.
  int32_t count = DisplaySettings(base).cast_count;
  // The limit keeps the index inside the cast array, which ModelDisplayEnter reads without a test
  // of its own.
  if (count > static_cast<int32_t>(kCastEntries)) count = kCastEntries;
  if (count < 2) return 0;
  // Entry 0, the default, is left out of the draw: with twelve entries the remainder is 0 to 10
  // and the result 1 to 11. A count of 1 would divide by zero here, hence the test above.
  return 1 + static_cast<int32_t>(slots::RandomInt.Call(ctx, base) % static_cast<uint32_t>(count - 1));
}

void orthographic(PPCContext& ctx, uint8_t* base) {
  const uint32_t option = slots::GetPrimaryOption13.Call(ctx, base);
  // Options 2 and 1 take both words of their pair. In the remaining case the third argument
  // repeats the first one from kOrthoArgs, and only the second word of the last pair is read.
  const uint32_t pair = kOrthoAspectPairs + (option == 2 ? 0 : option == 1 ? 8 : 16);
  slots::Matrix4Orthographic.Call(ctx, base, state_field(offsetof(ModelDisplayState, ortho_projection)),
                                  F(base, kOrthoArgs), F(base, kOrthoArgs + 4),
                                  option == 2 || option == 1 ? F(base, pair) : F(base, kOrthoArgs), F(base, pair + 4),
                                  F(base, kOrthoArgs + 8), F(base, kOrthoArgs + 12));
}

void make_character(PPCContext& ctx, uint8_t* base, const CastEntry& entry) {
  const uint32_t body = static_cast<uint32_t>(static_cast<int32_t>(entry.body));
  const uint32_t head = static_cast<uint32_t>(static_cast<int32_t>(entry.head));
  const uint32_t model = slots::CreateCharacterModelPlain.Call(
      ctx, base, static_cast<int32_t>(body), static_cast<int32_t>(head),
      Load32(base,
             kBodyModelTable + kBodyModelEntrySize * body), Load32(base, kBodyModelTable + kBodyModelEntrySize * head),
      0u);
  // The model word is stored even when it is 0, so that make_prop, the draw and ModelDisplayLeave
  // do not act on the model of an earlier visit.
  ModelDisplayState& s = DisplayState(base);
  s.character_model = model;
  s.action_armed = 0;
  s.action_done = 0;
  if (model == 0) return;  // nothing to pose; the draw skips a missing character
  slots::StoreFloatAt20.Call(ctx, base, model, F(base, kCharacterScale));
  slots::AnimSetRootScale.Call(ctx, base, model, one(base));
  // The position is handed over by guest address, so its three floats need a place on the guest
  // stack; 12 of the 16 bytes are used.
  GuestFrame frame(ctx, 16);
  StoreF32(base, frame.locals(), zero(base));
  StoreF32(base, frame.locals() + 4, zero(base));
  StoreF32(base, frame.locals() + 8, F(base, kCharacterRootZ));
  slots::ModelSetRootPosition.Call(ctx, base, model, frame.locals());

  slots::ModelSetRootAngle.Call(ctx, base, model, entry.alternate_pose != 0 ? F(base, kPoseFacing) : zero(base));
  // The alternate pose takes the first ramp value and the normal pose the second, matching the
  // facing chosen just above.
  slots::AnimRampTimeRate.Call(ctx, base, model, F(base, kPoseRamp + (entry.alternate_pose != 0 ? 0 : 4)), zero(base));
}

// Without its walk (a player's copy) the character stands where it was
// made: the animation at address 0 is none.
void start_walk(PPCContext& ctx, uint8_t* base) {
  const uint32_t walk = Load32(base, kWalkAnimationRecord);
  if (walk == 0) {
    NoteUnplacedZero(kWalkAnimationRecord, "kWalkAnimationRecord", "screen 4's cast character stands without walking");
    return;
  }
  int32_t frames = walk != 0 ? Load16(base, walk + 4) : 1;
  // At least one frame is needed for the loop below to end, since it adds this number until the
  // start is no longer negative.
  if (frames < 1) frames = 1;
  // The walk starts 68 frames before its end, wrapped into the animation's length: 100 frames give
  // 32, while 30 frames give -38, then -8, then 22.
  int32_t start = frames - kWalkLead;
  while (start < 0) start += frames;
  slots::AnimStart.Call(ctx, base, static_cast<uint32_t>(DisplayState(base).character_model), walk,
                        static_cast<uint32_t>(0), static_cast<float>(start), F(base, kWalkSpeed), zero(base));
}

void make_prop(PPCContext& ctx, uint8_t* base, const CastEntry& entry) {
  const uint32_t asset = static_cast<uint32_t>(static_cast<int32_t>(entry.prop_asset));
  // The load comes before the asset table is read for this entry, because the model record is made
  // from the address found there.
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(asset));
  slots::ModelPrepareStates.Call(ctx, base, Load32(base, kAssetTable + 16 * kPropStatesAsset));
  const uint32_t prop = slots::AllocModelRecord.Call(ctx, base, Load32(base, kAssetTable + 16 * asset));
  DisplayState(base).prop_model = prop;
  DisplayState(base).walk_frame = 0;
  // This reads what make_character stored, so that call has to come first.
  const uint32_t model = DisplayState(base).character_model;
  // A prop without a character stays unattached, but its record is already in prop_model and
  // ModelDisplayLeave still releases it.
  if (prop == 0 || model == 0) return;
  slots::StoreFloatAt20.Call(ctx, base, prop, F(base, kCharacterScale));
  const uint32_t node = CastAttachmentNode(base, model);
  if (node == 0) return;
  // The node's state word receives the prop's address, which ties the prop to that node of the
  // character.
  Store32(base, slots::ModelNodeState.Call(ctx, base, model, node), prop);
}

// The order matters: the gradient lies behind, the opening then marks its pixels in the stencil,
// and the character is drawn against that mark.
void extra_passes(PPCContext& ctx, uint8_t* base) {
  TB_CALL(DrawDisplayGradient);
  TB_CALL(DrawDisplayOpening);
  TB_CALL(DrawDisplayCharacter);
}

// The wobble and drop of states 6 and 7; the angle's own step is the
// caller's, as state 6 turns it on while paused.
void wobble(uint8_t* base) {
  ModelDisplayState& s = DisplayState(base);
  const ModelDisplaySettings& k = DisplaySettings(base);
  // The offset takes the old speed before the speed grows. From rest with acceleration a, the
  // offset is 0, a and 3a after the first three steps.
  s.drop_offset = s.drop_offset + s.drop_speed;
  s.drop_speed = s.drop_speed + k.drop_acceleration;
  // The swing is measured from trail_x, which state 5 set to the opening's resting place. Adding
  // to lead_x itself would make the opening drift.
  s.lead_x = std::sin(static_cast<float>(s.wobble_angle)) * F(base, kWobbleAmplitude) + s.trail_x;
}

}  // namespace

namespace tb {
uint32_t CastAttachmentNode(uint8_t* base, uint32_t model) {
  const uint32_t header = View<AnimatedModel>(base, model).header;
  // The node wanted is the fourth, at byte 12 of a list of 4-byte words, so a model with fewer
  // than four optional parts has none and gives 0.
  if (header == 0 || View<ModelHeader>(base, header).optional_parts < 4) return 0;
  return Load32(base, View<ModelHeader>(base, header).special_nodes + 12);
}
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ModelDisplayStateIs2) { return DisplaySettings(base).state == 2 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(ModelDisplayStateIs9) { return DisplaySettings(base).state == 9 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(ModelDisplayEnter) {
  DisplaySettings(base).state = 2;
  orthographic(ctx, base);
  ModelDisplayState& s = DisplayState(base);
  s.lead_x = F(base, kDiscStart);
  s.dot_y[0] = F(base, kDiscStart + 4);
  s.dot_y[1] = F(base, kDiscStart + 8);
  s.trail_x = F(base, kDiscStart + 12);
  // Falling by 6 from 66, the timer is at -6 after twelve running frames, and the thirteenth
  // places the trailing disc anew. From the restart value of 200 it takes 34 frames to fall below
  // 0.
  s.trail_timer = kTrailStart;
  slots::EllipseStripVertices.Call(ctx, base, state_field(offsetof(ModelDisplayState, dot_vertices)),
                                   static_cast<int32_t>(kDiscVertices),
                                   kDotGrey);
  slots::EllipseStripVertices.Call(ctx, base, state_field(offsetof(ModelDisplayState, opening_vertices)),
                                   static_cast<int32_t>(kDiscVertices), kOpeningColour);
  const int32_t index = pick_cast(ctx, base);
  // The index is kept because ModelDisplayLeave finds the modifier to take back through it.
  DisplayState(base).cast_index = index;
  DisplayState(base).visit_count = DisplayState(base).visit_count + 1;
  // The entry is copied, so the calls below work from one set of values whatever they do to the
  // settings.
  const CastEntry entry = DisplaySettings(base).cast[index];
  make_character(ctx, base, entry);
  if (entry.modifier != 0) slots::ApplyModifier.Call(ctx, base, static_cast<uint32_t>(int32_t{entry.modifier}));
  if (DisplayState(base).character_model != 0) start_walk(ctx, base);
  make_prop(ctx, base, entry);
}

TB_GUEST_SIGNED_FUNCTION(ModelDisplayUpdate) {
  slots::ViewportSetWord36.Call(ctx, base, 0u);
  // The finished scene is tested before the pad, so a button pressed at that moment does not
  // change where it leads.
  if (DisplaySettings(base).state == 9) {
    start_over(base, 5);
  } else if (slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), kAnyButton) != 0) {
    // A skip leads to screen 5 while the title word is set. Otherwise it goes to screen 7, whose
    // menu items are laid out at once.
    if (Load32(base, kTitleScreensWord) != 0) {
      Store32(base, kFirstScreensWord, 1);
      start_over(base, 5);
    } else {
      start_over(base, 7);
      slots::LayoutMenuItems.Call(ctx, base, 0);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelDisplayDraw) {
  // The flip comes before the switch, so everything drawn in this call works under one parity. It
  // happens while paused too.
  DisplayState(base).frame_parity = 1 - DisplayState(base).frame_parity;
  auto s = [&]() -> ModelDisplayState& { return DisplayState(base); };
  auto next = [&](uint8_t state) { DisplaySettings(base).state = state; };
  // A disc that does not move towards its mark would hold the sequence in
  // its state for good: the state ends at once.
  auto stalled = [&](uint32_t step, std::string_view name, bool short_of_mark) {
    // A step above 0 will reach its mark in time, and a mark already reached needs no help. With a
    // step of 0 and the disc still short, the result is true and the caller moves to its next
    // state.
    if (F(base, step) > 0.0f || !short_of_mark) return false;
    NoteUnplacedZero(step, name, "screen 4's discs do not move; their state ends at once");
    return true;
  };
  switch (DisplaySettings(base).state) {
    case 2:
      TB_CALL(DrawDisplayDots);
      // The pause test follows the drawing, so a paused frame still shows the discs but moves
      // nothing.
      if (paused(ctx, base)) break;
      s().lead_x = s().lead_x + F(base, kLeadStep);
      if (s().trail_timer < 0) {
        s().trail_timer = kTrailRestart;
        // The trailing disc is not moved step by step: it stays put and is set down again a fixed
        // gap behind the lead each time the timer runs out.
        s().trail_x = s().lead_x - F(base, kTrailGap);
      } else {
        s().trail_timer = static_cast<int16_t>(s().trail_timer - kTrailFall);
      }
      if (s().lead_x > F(base, kLeadLimit) || stalled(kLeadStep, "kLeadStep", s().lead_x <= F(base, kLeadLimit))) {
        // From here lead_x belongs to the opening, which slides the other way, towards smaller x.
        // The drop is cleared now because state 3 already draws with it.
        s().lead_x = F(base, kOpeningStartX);
        s().drop_offset = zero(base);
        next(3);
      }
      break;
    case 3:
      extra_passes(ctx, base);
      if (paused(ctx, base)) break;
      s().lead_x = s().lead_x - F(base, kOpeningStep);
      if (s().lead_x <= F(base, kOpeningRestX) ||
          stalled(kOpeningStep, "kOpeningStep", s().lead_x > F(base, kOpeningRestX))) {
        s().timer = 20;
        next(4);
      }
      break;
    case 4:
      extra_passes(ctx, base);
      if (paused(ctx, base)) break;
      // The timer is lowered before the test for below 0, so a start of 20 holds this state for 21
      // running frames.
      s().timer = s().timer - 1;
      if (s().timer < 0) {
        slots::StepBloodOverlay.Call(ctx, base, 0u);
        s().overlay_done = 0;
        // A timer of 1 makes the overlay step on the first running frame of state 5. The reload of
        // 2 there then steps it on every second one: frames 1, 3, 5 and so on.
        s().timer = 1;
        next(5);
      }
      break;
    case 5:
      if (!paused(ctx, base)) {
        s().timer = s().timer - 1;
        if (s().timer == 0) {
          s().overlay_done = static_cast<int32_t>(slots::StepBloodOverlay.Call(ctx, base, 1u));
          s().timer = 2;
        }
      }
      extra_passes(ctx, base);
      TB_CALL(DrawBloodOverlay);
      // The test follows the drawing, so the overlay's last step is still shown before the state
      // changes.
      if (s().overlay_done != 0) {
        // The resting place becomes the centre of the swing. Angle and speed start at 0, so the
        // opening leaves its rest without a jump.
        s().trail_x = s().lead_x;
        s().trail_timer = 0;
        s().wobble_angle = zero(base);
        s().drop_speed = zero(base);
        s().timer = 0;
        next(6);
      }
      break;
    case 6:
      s().wobble_angle = s().wobble_angle + DisplaySettings(base).wobble_step;
      if (!paused(ctx, base)) {
        s().timer = s().timer + 1;
        wobble(base);
      }
      extra_passes(ctx, base);
      TB_CALL(DrawDisplayRedTint);
      // Only running frames count, so the wobble lasts 108 of them however long a pause is.
      if (s().timer >= 108) {
        s().timer = 0;
        next(7);
      }
      break;
    case 7: {
      // The pause is read once and used twice, so the movement and the fade of one frame cannot
      // disagree.
      const bool still = paused(ctx, base);
      if (!still) {
        s().wobble_angle = s().wobble_angle + DisplaySettings(base).wobble_step;
        wobble(base);
      }
      extra_passes(ctx, base);
      TB_CALL(DrawDisplayRedTint);
      if (!still) s().timer = s().timer + 4;
      slots::DrawDisplayFade.Call(ctx, base, static_cast<int32_t>(int32_t{s().timer}));
      // The fade rises by 4 a running frame, from 4 on the first to 248 on the 62nd, which is
      // drawn before the state ends.
      if (s().timer >= 247) {
        s().timer = 0;
        next(8);
      }
      break;
    }
    case 8: {
      // The old value is tested, so this state lasts 31 frames. It draws nothing and has no pause
      // test, so it runs on while the game is paused.
      const int32_t before = s().timer;
      s().timer = before + 1;
      if (before >= 30) {
        s().timer = 0;
        next(9);
      }
      break;
    }
    default:
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelDisplayLeave) {
  const ModelDisplayState& s = DisplayState(base);
  if (s.character_model != 0) slots::ModelRecordClearHeader.Call(ctx, base, static_cast<uint32_t>(s.character_model));
  if (DisplayState(base).prop_model != 0)
    slots::ModelRecordClearHeader.Call(ctx, base, static_cast<uint32_t>(DisplayState(base).prop_model));
  const int32_t index = DisplayState(base).cast_index;
  // The stored index is checked before it is used on the cast array; outside it there is no
  // modifier to take back.
  if (index < 0 || index >= static_cast<int32_t>(kCastEntries)) return;
  const int32_t modifier = DisplaySettings(base).cast[index].modifier;
  // This undoes the ApplyModifier of ModelDisplayEnter under the same condition. Both read the
  // modifier from the cast row, so the row must stay unchanged between them.
  if (modifier != 0) slots::RevertModifier.Call(ctx, base, static_cast<uint32_t>(modifier));
}

TB_GUEST_SIGNED_FUNCTION(DrawDisplayDots) {
  const ModelDisplaySettings& k = DisplaySettings(base);
  const uint32_t a = ParityHalf(base, offsetof(ModelDisplayState, matrix_a));
  const uint32_t b = ParityHalf(base, offsetof(ModelDisplayState, matrix_b));
  translation(ctx, base, a, DisplayState(base).lead_x, DisplayState(base).dot_y[0], k.disc_depth);
  translation(ctx, base, b, DisplayState(base).trail_x, DisplayState(base).dot_y[1], DisplaySettings(base).disc_depth);
  const uint32_t ortho = state_field(offsetof(ModelDisplayState, ortho_projection));
  const uint32_t dots = state_field(offsetof(ModelDisplayState, dot_vertices));
  // Both discs share one vertex strip and differ only in their translation.
  slots::DrawMenuBatch.Call(ctx, base, a, ortho, dots, static_cast<int32_t>(kDiscVertices));
  slots::DrawMenuBatch.Call(ctx, base, b, ortho, dots, static_cast<int32_t>(kDiscVertices));
}

TB_GUEST_SIGNED_FUNCTION(DrawDisplayOpening) {
  const uint32_t a = ParityHalf(base, offsetof(ModelDisplayState, matrix_a));
  const uint32_t b = ParityHalf(base, offsetof(ModelDisplayState, matrix_b));
  // In the nonzero graphics mode the opening does not drop; DrawGradientQuad sets its y to 0 under
  // the same condition.
  const float drop = Load8(base, kGraphicsMode) != 0 ? zero(base) : static_cast<float>(DisplayState(base).drop_offset);
  const ModelDisplayState& s = DisplayState(base);
  UnplacedDataMissing(base, kOpeningOffset, 12, "kOpeningOffset", "screen 4's opening stands at the lead disc's place");
  // The y offset is subtracted while the x offset is added, so a positive offset moves the two in
  // opposite senses.
  translation(ctx, base, a, s.lead_x + F(base, kOpeningOffset),
              s.dot_y[0] + DisplaySettings(base).opening_lift + drop - F(base, kOpeningOffset + 4),
              F(base, kOpeningOffset + 8));
  slots::Matrix4Scaling.Call(ctx, base, b, F(base, kOpeningScale), F(base, kOpeningScale + 4), one(base));
  GuestFrame frame(ctx, 64 + 16);
  // The product is placed on a 16-byte boundary. Rounding up loses at most 15 bytes, so the
  // 64-byte matrix fits in the 80 reserved.
  const uint32_t product = (frame.locals() + 15) & ~15u;
  slots::Matrix4MultiplySimd.Call(ctx, base, a, b, product);
  // The opening marks its pixels, inside which the character is drawn.
  stencil(ctx, base, 1, slots::D3DDevice_SetRenderState_StencilPass, kStencilReplace, kStencilMark);
  slots::DrawMenuBatch.Call(ctx, base, product, state_field(offsetof(ModelDisplayState, ortho_projection)),
                            state_field(offsetof(ModelDisplayState, opening_vertices)), static_cast<int32_t>(kDiscVertices));
  // The stencil is switched off and its operation and reference are put back, so that later draws
  // do not mark pixels.
  stencil(ctx, base, 0, slots::D3DDevice_SetRenderState_StencilPass, kStencilKeep, 0);
}

TB_GUEST_SIGNED_FUNCTION(DrawDisplayGradient) {
  const float w = static_cast<float>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const float h = static_cast<float>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 32);
  // Two colours of three words each lie one after the other, 24 of the 32 bytes reserved.
  const uint32_t black = frame.locals(), white = black + 12;
  for (uint32_t i = 0; i < 3; ++i) {
    Store32(base, black + 4 * i, 0);
    Store32(base, white + 4 * i, 255);
  }
  // The place is taken from lead_x and drop_offset, so the gradient follows the opening as it
  // slides, swings and falls.
  slots::DrawGradientQuad.Call(ctx, base, 0u, 0u, black, white,
                               w * DisplayState(base).lead_x * F(base, kGradientScale), h * DisplayState(base).drop_offset * F(base, kGradientScale + 4));
}

TB_GUEST_SIGNED_FUNCTION(DrawGradientQuad, uint32_t, uint32_t, uint32_t arg3, uint32_t arg4, float x, float y) {
  const uint32_t first = packed(base, arg3), second = packed(base, arg4);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kDisplayGradientTexture);
  if (texture == 0)
    NoteUnplacedZero(kDisplayGradientTexture, "kDisplayGradientTexture",
                     "screen 4's gradient is drawn in its colours alone, without its texture");
  slots::ApplyTextureAndShaders.Call(ctx, base, texture, 0u, 0u, 1u, 0u);
  if (Load8(base, kGraphicsMode) != 0) y = zero(base);
  const float left = x, right = x + DisplaySettings(base).gradient_width;
  const float top = y + F(base, kGradientEdges), bottom = y + F(base, kGradientEdges + 4);
  const float z = zero(base), u0 = zero(base), u1 = one(base);
  const uint32_t state = slots::ImmediateDrawStateAddress.Call(ctx, base);
  slots::ImmediateBatchBegin.Call(ctx, base, state, kTriangles, kTwoTriangles);
  // The first word of the draw state is the batch's write position. If it is 0 no vertex is
  // written, but the batch is still closed below.
  uint32_t p = Load32(base, state);
  if (p != 0) {
    // Six vertices make two triangles that share the diagonal from top left to bottom right. The
    // top corners take the first colour and the bottom ones the second, which gives the vertical
    // blend.
    vertex(base, p, left, top, z, first, u0, u0);
    vertex(base, p, right, top, z, first, u1, u0);
    vertex(base, p, right, bottom, z, second, u1, u1);
    vertex(base, p, left, top, z, first, u0, u0);
    vertex(base, p, right, bottom, z, second, u1, u1);
    vertex(base, p, left, bottom, z, second, u0, u1);
    // The position after the sixth vertex is written back before the batch ends, as vertex() moved
    // only the local copy.
    Store32(base, state, p);
  }
  slots::ImmediateBatchEnd.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawDisplayRedTint) {
  quad_preset(ctx, base, F(base, kOverlayRed), zero(base), zero(base), F(base, kOverlayAlpha));
}

TB_GUEST_SIGNED_FUNCTION(DrawDisplayFade, int32_t arg1) {
  // The level arrives as the timer of state 7, 4 to 248, and the scale from game data turns it
  // into the alpha of a black quad.
  const float alpha = static_cast<float>(arg1) * F(base, kFadeAlphaScale);
  quad_preset(ctx, base, zero(base), zero(base), zero(base), alpha);
}
