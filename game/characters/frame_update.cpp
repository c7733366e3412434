// The per-frame character update: the AI step, the remove and drop requests,
// the animation with or without root motion, the on-screen test, the part
// matrices with the part callback, and the held and worn objects.
#include <cmath>

#include "active_objects/active_objects.h"
#include "characters/ai_routine_calls.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/player_record.h"
#include "scene/scene.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "render_models/render_models.h"
#include "game_state.h"
#include "image_constants.h"
#include "characters/upper_calls.h"
#include "characters/frame_update.h"
#include "active_objects/upper_calls.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"

using namespace tb;

namespace {

constexpr uint32_t kDebugForcedAnimIndex = 0x830612E0;
constexpr uint32_t kDebugAnimTrace = 0x830612E4;
constexpr uint32_t kDebugAnimStep = 0x830612E8;
constexpr uint32_t kDebugTraceFormat = 0x82006F14;
constexpr uint32_t kDebugRootFormat = 0x82006EF8;
// Rows of 24 bytes, three offsets then three scales. The 144 bytes for each head hold six rows,
// picked by model group, and the first head is kFirstPlacedHead.
constexpr uint32_t kWornObjectPlacement = 0x82729B88;
constexpr uint32_t kWornOffsetScale = 0x82006EF0;
constexpr uint32_t kModifierPartScale = 0x82006EF4;
constexpr uint32_t kBigHeadsModifier = 12;
constexpr int8_t kFlinchEnd = 30;
constexpr int32_t kFirstPlacedHead = 42, kLastPlacedHead = 69;
constexpr int32_t kHeadSwitchOffGroup = 2;
constexpr uint32_t kHeldRemoveFlag = 0x04;  // object state word +100
// Models whose scale a game option leaves fixed: header word, scale word.
constexpr uint32_t kFixedSizes[3][2] = {{0x826469E0, 0x82C86D3C}, {0x826869D8, 0x82C86D38}, {0x82637078, 0x82C86D34}};

// Flags of +20.
constexpr uint32_t kFirstActionStarted = 0x00000001;
constexpr uint32_t kSeenOnScreen = 0x00000008;
constexpr uint32_t kInactiveA = 0x00000400, kInactiveB = 0x20000000;
constexpr uint32_t kAnimateInPlace = 0x00004000;
constexpr uint32_t kAiEveryStep = 0x00040000;
constexpr uint32_t kAlwaysOnScreen = 0x00800000;
constexpr uint32_t kOnceSizeChange = 0x10000000;
// Flags of +18.
constexpr uint16_t kRemoveRequest = 0x0020;
constexpr uint16_t kUpdatedThisFrame = 0x0200;
constexpr uint16_t kRootHeld = 0x0800;

constexpr uint8_t kOnScreenBit = 0x02;  // position flag byte +1
constexpr uint32_t kDrawContextSize = 48;

bool inactive(uint32_t f) { return (f & kInactiveA) != 0 || (f & kInactiveB) != 0; }

void set_on_screen(uint8_t* base, uint32_t position, bool on) {
  auto& p = View<PositionRecord>(base, position);
  if (position == 0) return;
  const uint8_t flags = p.flags;
  p.flags = on ? flags | kOnScreenBit : flags & ~kOnScreenBit;
}

uint32_t part_block(PPCContext& ctx, uint8_t* base, uint32_t header) {
  const int32_t parts = static_cast<int16_t>(View<ModelHeader>(base, header).part_matrix_count.get());
  return slots::CurrentPoolAlloc.Call(ctx, base, static_cast<uint32_t>(64 * parts));
}

// Carries one character through one frame. step_ is a copy of the global frame step, so the debug
// trace can change it for this character alone. m_ is 0 until Run() sets it after the AI step, and
// the helpers that animate or draw rely on it. ch_ must stay declared after base_ and cr_, because
// its initialiser reads both.
class FrameUpdate {
 public:
  FrameUpdate(PPCContext& ctx, uint8_t* base, uint32_t p)
      : ctx_(ctx), base_(base), p_(p), cr_(View<PositionRecord>(base, p).owner), step_(static_cast<int32_t>(Load32(base, kFrameStep))) {}

  // Returns 1 when the character has left the world and the rest of the frame is skipped, else 0.
  // The AI goes first because it may clear the model or raise a remove request, which is then
  // served in the same frame.
  uint32_t Run() {
    uint32_t f = flags();
    const bool active = !inactive(f) || (f & kAiEveryStep) != 0;
    if (active && !ai_step()) return 1;
    if (ch_.flags18 & kRemoveRequest) {
      slots::RemoveCharacterFromWorld.Call(ctx_, base_, p_);
      return 1;
    }
    remove_marked_held_objects();
    m_ = ch_.model;
    const bool vis = animate();
    f = flags();
    const int8_t action = ch_.action;
    if (!(action == 1 && model().previous_anim == 0 && !player_body()))
      ch_.flags18 |= kUpdatedThisFrame;
    slots::CharacterBlendAim.Call(ctx_, base_, cr_);
    if (vis) {
      on_screen();
    } else {
      for (uint32_t o : {ch_.held[0].get(), ch_.held[1].get(), ch_.attached.get()}) set_on_screen(base_, o, false);
      set_on_screen(base_, p_, false);
      // The colour blend runs only in on_screen(), so here the colour jumps to its target and no
      // stale blend is left for when the character comes back into view.
      std::memcpy(ch_.light_colour, ch_.target_light_colour, sizeof ch_.light_colour);
    }
    f = flags();
    // An inactive character leaves with its drop request still set, so the drop waits until a
    // frame in which it is active.
    if (inactive(f)) return 0;
    if (ch_.flags18 & kCharDropRequest) {
      for (uint32_t child = position().last_child; child != 0;) {
        // The link is read before the drop, so the walk does not depend on what the call leaves in
        // the child's record.
        const uint32_t next = View<PositionRecord>(base_, child).previous;
        slots::DropObject.Call(ctx_, base_, child);
        child = next;
      }
      ch_.flags18 &= ~kCharDropRequest;
    }
    CharactersCallsUp().character_shot_step.Call(ctx_, base_, cr_);
    return 0;
  }

 private:
  uint32_t flags() const { return ch_.flags20; }
  bool player_body() const { return position().type == kThingPlayerBody; }
  PositionRecord& position() const { return View<PositionRecord>(base_, p_); }
  AnimatedModel& model() const { return View<AnimatedModel>(base_, m_); }

  // False when the AI took the character out of the world.
  bool ai_step() {
    // A nonzero debug switch replaces the AI tick altogether: the character plays the chosen table
    // entry, and the step reports success without looking at the model.
    if (Load32(base_, kDebugForcedAnim) == 0) {
      CharactersCallsUp().character_tick.Call(ctx_, base_, cr_);
      return ch_.model != 0;
    }
    const uint32_t m = ch_.model;
    const uint32_t anim = Load32(base_, kAiAnimationTable + 4 * Load32(base_, kDebugForcedAnimIndex));
    // Entry 1 starts nothing. An animation already playing is left alone, since starting it on
    // every frame would keep it from running on.
    if (anim != 1 && View<AnimatedModel>(base_, m).anim != anim) {
      slots::AnimStart.Call(ctx_, base_, m, anim, 0u, ImageFloat(base_, kConstA80), ImageFloat(base_, kImageHalf),
                            ImageFloat(base_, kConstA80));
    }
    if (Load32(base_, kDebugAnimTrace) != 0) {
      // In trace mode the animation moves one tick per frame or, with the step word at 0, stands
      // still.
      step_ = Load32(base_, kDebugAnimStep) != 0 ? 1 : 0;
      ctx_.f1.f64 = View<AnimatedModel>(base_, m).current.frame;
      ctx_.f2.f64 = ImageFloat(base_, kRadiansToDegrees) * ch_.aim[3];
      CallGuest(ctx_, base_, slots::CrtDebugPrint, {kDebugTraceFormat, Load32(base_, kDebugForcedAnimIndex)});
    }
    return true;
  }

  void remove_marked_held_objects() {
    for (uint32_t hand = 0; hand < 2; ++hand) {
      const uint32_t held = ch_.held[hand];
      if (held == 0) continue;
      const uint32_t object = View<PositionRecord>(base_, held).owner;
      if (View<ObjectRecord>(base_, object).state & kHeldRemoveFlag) slots::RemoveObjectPlain.Call(ctx_, base_, object,
                                                                                                   1u);
    }
  }

  // Tests the position as it stands at the time of the call, with the model's effective scale as
  // the radius. The order of this test and the animation in animate() therefore decides whether
  // the old or the new place is tested.
  bool visible() {
    const double radius = slots::ModelEffectiveScale.Call(ctx_, base_, m_);
    return slots::PositionVisibleTest.Call(ctx_, base_, p_, p_ + 12, 0u, 1u, radius) != 0;
  }
  void animate_and_move() {
    slots::CharacterAnimateAndMove.Call(ctx_, base_, cr_, static_cast<uint32_t>(step_));
  }
  void animate_in_place() { slots::AnimAdvance.Call(ctx_, base_, m_, static_cast<int32_t>(step_), 0u); }

  bool player_in_view_mode_1() {
    if (!player_body()) return false;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx_, base_,
                                                                                                         p_)));
    if (index < 0 || index >= static_cast<int32_t>(kMaxLocalPlayers)) return false;
    const uint32_t player = PlayerRecordWord(base_, static_cast<uint32_t>(index));
    return player != 0 && View<PlayerRecord>(base_, player).view_mode_word == 1;
  }

  // Picks, mostly by action, whether the animation advances with movement, in place or not at all,
  // and returns whether Run() treats the character as on screen. The first matching case wins, so
  // the straight-move test has to come before the general one for actions 14 and 15.
  bool animate() {
    const uint32_t f = flags();
    if (inactive(f)) return false;
    const int8_t action = ch_.action;
    const bool action3_rule = action == 3 && ch_.play_animation.option_02 == 0;
    if (player_in_view_mode_1() || (f & kAlwaysOnScreen) != 0) {
      if (action3_rule && ch_.play_animation.in_place != 0) {
        animate_in_place();
      } else {
        animate_and_move();
      }
      return true;
    }
    // On a straight move the animation is not advanced here. A visible character only has its root
    // node, light and position refreshed; an unseen one is left as it is. The root is stored at
    // +188 before the node update and in the position after it, so both the earlier and the later
    // place are kept.
    if ((action == 14 && ch_.patrol.route.mode == 6) || (action == 15 && ch_.go_to.route_state.mode == 6)) {
      const bool vis = visible();
      if (vis) {
        CallGuest(ctx_, base_, slots::CrtDebugPrint, {kDebugRootFormat});
        slots::ModelGetRootPosition.Call(ctx_, base_, m_, cr_ + 188);
        slots::ModelUpdateRootNode.Call(ctx_, base_, m_);
        slots::PositionLightColour.Call(ctx_, base_, p_, cr_ + 248);
        slots::ModelGetRootPosition.Call(ctx_, base_, m_, p_ + 12);
        slots::PositionRefreshAfterMove.Call(ctx_, base_, cr_);
      }
      return vis;
    }
    if (action == 14 || action == 15) {
      animate_and_move();
      // Tested after the move, so the new place counts. The time stamp is renewed only while the
      // character is seen.
      const bool vis = visible();
      if (vis) {
        const int32_t now = static_cast<int32_t>(Load32(base_, kGameTime));
        if (action == 14)
          ch_.patrol.give_up = static_cast<uint32_t>(now);
        else
          ch_.blocked_stamp = now;
      }
      return vis;
    }
    // Here the test comes before the animation, since its result helps decide whether the root may
    // move: out of view, the character animates in place.
    if (action3_rule) {
      const bool vis = visible();
      if (vis && ch_.play_animation.in_place == 0) {
        animate_and_move();
      } else {
        animate_in_place();
      }
      return vis;
    }
    if (action == 1) {
      const bool vis = visible();
      // An unseen character whose first action has not started and which has no previous animation
      // is not animated at all.
      if (vis || (f & kFirstActionStarted) != 0) {
        animate_and_move();
      } else if (model().previous_anim != 0) {
        animate_in_place();
      }
      return vis;
    }
    if (f & kAnimateInPlace) {
      animate_in_place();
    } else {
      animate_and_move();
    }
    return visible();
  }

  void on_screen() {
    set_on_screen(base_, p_, true);
    ch_.flags20 = flags() | kSeenOnScreen;
    // Scales must be set before the matrices are built from them. The hook set below sends this
    // model's parts through the callback; it is cleared, and the part scale put back, straight
    // after AnimUpdateMatrices, before the held and worn objects get their matrices.
    size_rules();
    Store32(base_, kPartCallbackCharacter, cr_);
    Store32(base_, kJointMatrixHook, slots::CharacterPartCallback.guest_address());
    GuestFrame frame(ctx_, kDrawContextSize);
    const uint32_t dc = frame.locals();
    auto& params = View<ObjectDrawParams>(base_, dc);
    params = {};
    params.shown = 1;
    params.pass = 3;
    params.base_matrix = slots::CurrentPlayerWord4484.Call(ctx_, base_);
    params.part_block = part_block(ctx_, base_, model().header);
    int8_t flinch = ch_.alert;
    if (flinch >= 0) {
      // A negative count means no flinch is running. At 28 with a step of 3 the count reaches 31,
      // passes the end and becomes -1.
      flinch = static_cast<int8_t>(flinch + static_cast<int8_t>(Load32(base_, kFrameStep)));
      if (flinch >= kFlinchEnd) flinch = -1;
      ch_.alert = flinch;
    }
    slots::AnimUpdateMatrices.Call(ctx_, base_, dc, m_);
    Store32(base_, kJointMatrixHook, 0);
    slots::SetPartScaleFactor.Call(ctx_, base_, ImageFloat(base_, kConstAD8));
    slots::BlendColourTowards.Call(ctx_, base_, cr_ + 244, cr_ + 248);
    // The depth comes back in f1, so it must be read before another call can overwrite the
    // register.
    slots::ModelRootNegatedZ.Call(ctx_, base_, m_);
    position().depth = static_cast<float>(ctx_.f1.f64);
    slots::HeldObjectMatrices.Call(ctx_, base_, p_, 0u);
    slots::HeldObjectMatrices.Call(ctx_, base_, p_, 1u);
    // The switch is 0 when the worn object turns the head part off, else 1. It is written to the
    // toggle node named by the head model; a character without an attachment node, head model or
    // toggle skips the write.
    const uint32_t head_switch = worn_object(dc) ? 0 : 1;
    const uint32_t attach = View<ModelSpecialNodes>(base_, model().header.at(base_).special_nodes).head_attachment;
    if (attach == 0) return;
    const uint32_t head_header = Load32(base_, slots::ModelNodeState.Call(ctx_, base_, m_, attach));
    if (head_header == 0) return;
    const uint32_t toggle = View<ModelSpecialNodes>(base_, View<ModelHeader>(base_, head_header).special_nodes).worn_toggle;
    if (toggle != 0) Store32(base_, slots::ModelNodeState.Call(ctx_, base_, m_, toggle), head_switch);
  }

  void size_rules() {
    if (slots::IsModifierActiveForCurrentPlayer.Call(ctx_, base_, kBigHeadsModifier) != 0 &&
        slots::CharacterModifierScaleAllowed.Call(ctx_, base_, static_cast<int32_t>(static_cast<int8_t>(ch_.body)),
                                                  static_cast<int32_t>(static_cast<int8_t>(ch_.head))) != 0) {
      slots::SetPartScaleFactor.Call(ctx_, base_, ImageFloat(base_, kModifierPartScale));
      const uint32_t f = flags();
      // The flag is cleared as the scale is multiplied; otherwise the factor would be applied
      // again on each frame and the changes would pile up.
      if (f & kOnceSizeChange) {
        ch_.flags20 = f & ~kOnceSizeChange;
        slots::StoreFloatAt20.Call(ctx_, base_, m_, model().scale * ImageFloat(base_, kConst2EF8));
      }
    }
    if (slots::UseCharacterFloats.Call(ctx_, base_) != 0) return;
    const uint32_t first = model().header.at(base_).first_node;
    for (const auto& fixed : kFixedSizes) {
      // The model is recognised by the address of its first node. This store comes after the one
      // above, so a fixed scale replaces the multiplied one.
      if (first != fixed[0]) continue;
      slots::StoreFloatAt20.Call(ctx_, base_, m_, LoadF32(base_, fixed[1]));
    }
  }

  // True when the worn object switches the head part off.
  bool worn_object(uint32_t dc) {
    const uint32_t w = ch_.attached;
    if (w == 0) return false;
    set_on_screen(base_, w, true);
    const uint32_t r = View<ObjectRecord>(base_, View<PositionRecord>(base_, w).owner).model;
    auto& worn = View<ModelRecord>(base_, r);
    auto& params = View<ObjectDrawParams>(base_, dc);
    // The body's draw parameters are reused, with the parent node's matrix as the new base, so the
    // body's own matrices must be finished by now.
    params.base_matrix = slots::ModelPartMatrix.Call(ctx_, base_, m_, worn.parent_node.get(), 0u);
    params.part_block = part_block(ctx_, base_, worn.header);
    slots::ModelTakePartMatrices.Call(ctx_, base_, dc, r);
    const int32_t head = static_cast<int8_t>(ch_.head);
    if (head < kFirstPlacedHead || head > kLastPlacedHead) return false;
    const int32_t g = slots::ObjectModelGroup.Call(ctx_, base_, w);
    // A model outside the groups has no row: its matrix stays as its part left it.
    if (g < 0) return false;
    float offset[3] = {0, 0, 0}, scales[3] = {1, 1, 1};
    for (float& s : scales) s = ImageFloat(base_, kConstAD8);
    for (float& o : offset) o = ImageFloat(base_, kConstA80);
    if (Load8(base_, kGraphicsMode) != 0) {
      // Head 44 in group 3 gives 144 * 2 + 24 * 3 = 360 bytes into the table. In graphics mode 0
      // the table is not read and the constants above stand.
      const uint32_t e = kWornObjectPlacement + 144 * static_cast<uint32_t>(head - kFirstPlacedHead) + 24 * g;
      for (uint32_t i = 0; i < 3; ++i) {
        offset[i] = LoadF32(base_, e + 4 * i) * ImageFloat(base_, kWornOffsetScale);
        scales[i] = LoadF32(base_, e + 12 + 4 * i);
      }
    }
    GuestFrame frame(ctx_, 2 * 64 + 16);
    const uint32_t t = frame.locals(), temp = t + 64, vec = t + 128;
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base_, vec + 4 * i, offset[i]);
    slots::MatrixTranslation.Call(ctx_, base_, vec, t);
    const SignedGuestSlot<MatrixScaleArgs>* rows[3] = {&slots::MatrixScaleRow0, &slots::MatrixScaleRow1, &slots::MatrixScaleRow2};
    for (uint32_t i = 0; i < 3; ++i) rows[i]->Call(ctx_, base_, scales[i], t);
    const uint32_t first_part = worn.part_matrices;
    // The product goes to temp first, as writing it over first_part would change an input of the
    // multiplication. Only the first part matrix is adjusted.
    slots::MatrixMultiply.Call(ctx_, base_, first_part, t, temp);
    slots::MatrixCopy.Call(ctx_, base_, temp, first_part);
    return g == kHeadSwitchOffGroup;
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t p_, cr_, m_ = 0;
  int32_t step_;
  CharacterRecord& ch_ = View<CharacterRecord>(base_, cr_);
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterFrameUpdate, uint32_t position) { return FrameUpdate(ctx, base, position).Run(); }

TB_GUEST_SIGNED_FUNCTION(CharacterAnimateAndMove, uint32_t cr, uint32_t ticks) {
  auto& ch = View<CharacterRecord>(base, cr);
  const uint32_t m = ch.model, p = ch.position;
  // With the root held, the animation does not advance and neither the light nor the rooms are
  // refreshed; only the position is taken again from the root.
  if (ch.flags18 & kRootHeld) {
    slots::ModelUpdateRootNode.Call(ctx, base, m);
    slots::ModelGetRootPosition.Call(ctx, base, m, p + 12);
    return;
  }
  // The order matters: the old root is saved before the advance, the node is updated before the
  // new root is read, and the refresh comes last because it works from the new position.
  slots::ModelGetRootPosition.Call(ctx, base, m, cr + 188);
  slots::AnimAdvance.Call(ctx, base, m, static_cast<int32_t>(ticks), 1u);
  slots::ModelUpdateRootNode.Call(ctx, base, m);
  slots::PositionLightColour.Call(ctx, base, p, cr + 248);
  slots::ModelGetRootPosition.Call(ctx, base, m, p + 12);
  slots::PositionRefreshAfterMove.Call(ctx, base, cr);
}

// Builds a box for the placement update: r to each side in x and z, and in y from the ground
// height less one constant to the position plus another. It reads the position record, so callers
// must store the new place first. One room update runs before the placement and the other after
// it.
TB_GUEST_SIGNED_FUNCTION(PositionRefreshAfterMove, uint32_t cr) {
  const uint32_t p = View<CharacterRecord>(base, cr).position;
  auto& pr = View<PositionRecord>(base, p);
  auto& ch = View<CharacterRecord>(base, cr);
  const float r = ImageFloat(base, kConstB90);
  GuestFrame frame(ctx, 32);
  const uint32_t lo = frame.locals(), hi = lo + 12;
  auto& low = View<Vec3>(base, lo);
  auto& high = View<Vec3>(base, hi);
  low.x = pr.x - r;
  low.y = ch.ground_height - ImageFloat(base, kConstAD8);
  low.z = pr.z - r;
  high.x = pr.x + r;
  high.y = pr.y + ImageFloat(base, kConstB80);
  high.z = pr.z + r;
  slots::UpdatePositionRooms.Call(ctx, base, p);
  slots::PositionPlacementUpdate.Call(ctx, base, p, lo, hi, r);
  slots::UpdatePositionRoomsB.Call(ctx, base, p);
}

// Steps the four values at +320 towards those at +336 over aim_blend frames. Dividing by the
// frames still left gives even steps: from 0 to 8 with a count of 4 and both frame steps at 1, the
// values are 2, 4, 6 and then 8. Below 2 the target is copied as raw words, so it is met exactly,
// and the count stays.
TB_GUEST_SIGNED_FUNCTION(CharacterBlendAim, uint32_t cr) {
  auto& ch = View<CharacterRecord>(base, cr);
  const int8_t n = ch.aim_blend;
  if (n < 2) {
    for (uint32_t i = 0; i < 4; ++i) Store32(base, cr + 320 + 4 * i, Load32(base, cr + 336 + 4 * i));
    return;
  }
  float t = LoadF32(base, kFrameStepFactor) / static_cast<float>(n);
  const float one = ImageFloat(base, kConstAD8);
  // Without this limit a long frame would overshoot the target: a factor of 3 over a count of 2
  // gives 1.5.
  if (t > one) t = one;
  for (uint32_t i = 0; i < 4; ++i) {
    const float v = LoadF32(base, cr + 320 + 4 * i), target = LoadF32(base, cr + 336 + 4 * i);
    StoreF32(base, cr + 320 + 4 * i, std::fma(target - v, t, v));
  }
  ch.aim_blend = static_cast<int8_t>(n - static_cast<int8_t>(Load32(base, kFrameStep)));
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_frame_update{tb::ActiveObjectsCallsUp().character_frame_update,
                                                       tb::slots::CharacterFrameUpdate};
const tb::UpperRoutineFill fill_position_refresh_after_move{tb::ActiveObjectsCallsUp().position_refresh_after_move,
                                                            tb::slots::PositionRefreshAfterMove};
}  // namespace
