// The per-frame update of a player's body in the world. Either the body's
// own character step moves it and the player follows (scripted movement), or
// the body follows the player: placed at his position, turned to his heading
// and animated from his motion, stance and held items for the other players'
// views.
#include <algorithm>
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_shooting.h"
#include "characters/character_slots.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_angles.h"
#include "player_control/body_frame.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "stage_words/game_state_words.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

using namespace tb::life;

// Shared by all players' bodies: player_leads adds one when it runs for the first view and picks
// animations only once the signed value is at least 2. Until then bodies are placed and turned but
// start nothing.
constexpr uint32_t kBodyAnimFrameCount = 0x82F1F96C;
constexpr uint32_t kBodyAnimTable = 0x824241B8;  // 4 carry styles x 6 motion states x 20 bytes

// Image constants.
constexpr uint32_t kLateralLeft = 0x82000E20;
constexpr uint32_t kLateralLeftFast = 0x82003BC0;

// Lives in the position record's flags. PlayerBodyFrameUpdate clears it for a body it does not
// handle in this view, and body_leads reads it after the character step.
constexpr uint8_t kDrawnBit = 0x02;
// In the halfword at character +18: set when the chosen animation has no pose, cleared when it has
// one.
constexpr uint16_t kNoPoseFlag = 0x0400;
// Same halfword. The first view's pass clears it before anything else is decided and player_leads
// sets it at its end, so it tells whether the body followed its player since that pass.
constexpr uint16_t kFollowedFlag = 0x0800;
constexpr uint32_t kItemCarriedOneHanded = 0x0200;
constexpr uint32_t kItemSecondStyle = 0x0100;
constexpr uint32_t kFollowAction = 25;
constexpr uint8_t kAfterDecision = 10;

// An entry of the body animation table: six states of 20 bytes per carry style.
struct BodyAnimEntry {
  // Address of a pose record. Zero in states 3 and 4 means the carry style lacks that state, and
  // choose_motion passes it over.
  be<uint32_t> pose;
  be<uint32_t> anim;   // +4, 0: the pose's own
  be<float> speed;     // +8
  // Negative: the animation does not loop. Otherwise it is both the start frame and the frame the
  // loop returns to. A negative end likewise sets no end frame.
  be<float> loop;      // +12
  be<float> end;       // +16
};
// The entries are read in place from the image, so a changed member size or order would misread
// the whole table.
static_assert(offsetof(BodyAnimEntry, speed) == 8 && offsetof(BodyAnimEntry, end) == 16 && sizeof(BodyAnimEntry) == 20);

// Style 2, state 3 lies 240 + 60 = 300 bytes into the table. The entry's first word is its pose,
// which choose_motion tests through this address.
uint32_t anim_entry(uint32_t style, uint32_t state) { return kBodyAnimTable + 120 * style + 20 * state; }

// Clearing comes before setting, so a bit named in both masks ends up set.
void set_flags16(uint8_t* base, uint32_t a, uint16_t set, uint16_t clear) {
  Store16(base, a, static_cast<uint16_t>((Load16(base, a) & ~clear) | set));
}

bool item_flag(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t mask) {
  const auto code = static_cast<uint8_t>(View<ItemObjectRecord>(base, object).code);
  return slots::ItemHasFlag.Call(ctx, base, code, mask) != 0;
}

// Order matters: after the first two tests exactly one hand is full, so the later ones look at a
// single item. Both hands full give 3, and empty hands or an item without the one-handed flag give
// 2. A one-handed item gives 0 with the second-style flag and 1 without it.
uint32_t carry_style(PPCContext& ctx, uint8_t* base, uint32_t o0, uint32_t o1) {
  if (o0 != 0 && o1 != 0) return 3;
  if (o0 == 0 && o1 == 0) return 2;
  if (o1 != 0 && !item_flag(ctx, base, o1, kItemCarriedOneHanded)) return 2;
  if (o0 != 0 && !item_flag(ctx, base, o0, kItemCarriedOneHanded)) return 2;
  if (o1 != 0 && item_flag(ctx, base, o1, kItemSecondStyle)) return 0;
  if (o0 == 0) return 1;
  return item_flag(ctx, base, o0, kItemSecondStyle) ? 0 : 1;
}

// What choose_motion or choose_pose asks of the model. While decided is false, player_leads leaves
// both the animation and the aim fields alone.
struct Choice {
  uint32_t anim = 0, pose = 0;
  float speed = 0, loop = 0, end = 0;
  bool decided = false;
};

// Motion state from the player's speeds, stance and turn rate; moves the yaw
// offset +4904 on the way.
void choose_motion(PPCContext& ctx, uint8_t* base, PlayerRecord& pl, int32_t index, uint32_t style, Choice& c) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float k1 = ImageFloat(base, kForwardFast), k2 = ImageFloat(base, kConst36DC);
  const float k3 = ImageFloat(base, kConst368C), k4 = ImageFloat(base, kConst325C);
  const float step = ImageFloat(base, kConst3864), none = ImageFloat(base, kImageMinusOne);
  // The smaller value wins, so low headroom puts the body in state 5 even when the stance itself
  // is higher.
  const int32_t s = std::min(pl.stance.get(), static_cast<int32_t>(pl.headroom.get()));
  // F alone can select states 3 and 4. L, together with the turn rate, selects among 0, 1 and 2,
  // and also loosens the limits for F through in_band.
  const float F = pl.strafe_speed, L = pl.walk_speed;
  float Y = pl.body_yaw_offset;
  uint32_t m;
  float f;
  // While L is strictly between k2 and k3, F has to pass only k2 or k3 to reach state 4 or 3.
  // Outside that band it must pass k1 or k4.
  const bool in_band = k2 < L && L < k3;
  // PlayerNetValue is asked only when motion_anim is 0. The tests below call this before comparing
  // L, so the query is made even when L then rules out state 2.
  auto fast_allowed = [&] {
    return pl.motion_anim != 0 || slots::PlayerNetValue.Call(ctx, base, static_cast<uint32_t>(index)) == 0;
  };
  if (s == 0 || s == 1) {
    m = 5;
    f = one;
  } else if ((F < k1 || (F < k2 && in_band)) && Load32(base, anim_entry(style, 4)) != 0) {
    m = 4;
    f = -F;
    // The offset moves one step per update up to its limit, so the body swings round gradually.
    // The test precedes the step, so the last one may pass the limit by less than a step.
    if (Y < ImageFloat(base, kConst30A0)) Y += step;
  } else if ((F > k4 || (k3 < F && F <= k4 && in_band)) && Load32(base, anim_entry(style, 3)) != 0) {
    m = 3;
    f = F;
    if (Y > ImageFloat(base, kConst3B20)) Y -= step;
  } else {
    // From here t is the size of the turn alone; its direction has no part in the choice.
    float t = pl.turn_rate;
    if (t < zero) t = -t;
    const float k7 = ImageFloat(base, kImageTwo), k8 = ImageFloat(base, kConst3724);
    if (L < ImageFloat(base, kLateralLeft)) {
      // The more negative of the two sets the pace, so a hard turn can speed up a slow sidestep.
      // The result stays negative and makes the table's speed negative too.
      const float v = std::min(-t, L);
      if (fast_allowed() && L <= ImageFloat(base, kLateralLeftFast)) {
        m = 2;
        f = v;
      } else {
        m = 1;
        // State 1 runs at twice the pace, limited to minus one: with k7 at 2, v = -0.3 gives -0.6,
        // while v = -0.8 would give -1.6 and is held at -1. State 2 takes v unscaled and
        // unlimited.
        f = std::max(k7 * v, none);
      }
    } else if (L <= k8 && t <= k8) {
      m = 0;
      f = one;
    } else {
      // With L near zero but t above k8 the player is turning on the spot, and the turn rate
      // drives the steps. State 2 still asks for L itself, so the turn rate cannot meet that test.
      const float v = std::max(t, L);
      if (fast_allowed() && L >= ImageFloat(base, kConst3894)) {
        m = 2;
        f = v;
      } else {
        m = 1;
        f = std::min(k7 * v, one);
      }
    }
    if (Y > zero) Y -= step;
    // Not an else: with a step of 4, an offset of 2 goes to -2 and back to 2 in the same update
    // and so rests there. As an else it would swing between 2 and -2 on successive updates.
    if (Y < zero) Y += step;
  }
  pl.body_yaw_offset = Y;
  const uint32_t e = anim_entry(style, m);
  const auto& entry = View<BodyAnimEntry>(base, e);
  c.pose = entry.pose;
  c.anim = entry.anim;
  // An entry without its own animation takes the first word of its pose record.
  if (c.anim == 0 && c.pose != 0) c.anim = Load32(base, c.pose);
  c.speed = entry.speed * f;
  c.loop = entry.loop;
  c.end = entry.end;
  c.decided = true;
}

// A dead player's body plays one of the pose animations; the one playing
// stays. An empty pose list gives no choice and leaves the model as it is.
void choose_pose(PPCContext& ctx, uint8_t* base, PlayerRecord& pl, Choice& c) {
  const int32_t count = static_cast<int32_t>(Load32(base, kBodyPoseCount));
  if (count <= 0) return;
  const uint32_t playing = pl.body_anim;
  bool listed = false;
  // The scan ends at the first match. Keeping a listed animation stops a dead body from drawing a
  // new random one on every update.
  for (int32_t k = 0; k < count && !listed; ++k) listed = Load32(base, kBodyPoseList + 4 * static_cast<uint32_t>(k)) == playing;
  // The random word is drawn only when needed, and the unsigned remainder keeps the index inside
  // the list: word 17 with 5 entries picks number 2.
  c.anim = listed ? playing
                  : Load32(base, kBodyPoseList + 4 * (RandomWord(ctx, base) % static_cast<uint32_t>(count)));
  c.speed = ImageFloat(base, kImageHalf);
  c.pose = 0;
  c.decided = true;
}

// Brings the model to the choice with as little disturbance as possible. The same animation with
// the same looping only has its speed ramped; a new animation, a changed loop frame or looping
// turned on or off needs a fresh start.
void start_animation(PPCContext& ctx, uint8_t* base, PlayerRecord& pl, const Choice& c) {
  const uint32_t model = pl.body_model;
  const float zero = ImageFloat(base, kConstA80), blend = ImageFloat(base, kConst378C);
  const auto& animated = View<AnimatedModel>(base, model);
  const bool looped = animated.loop != 0;
  const bool restart = c.anim != pl.body_anim || (c.loop >= zero && (!looped || animated.loop_restart != c.loop)) ||
                       (c.loop < zero && looped);
  if (!restart) {
    if (pl.body_anim_speed != c.speed) {
      slots::AnimRampSpeed.Call(ctx, base, model, c.speed, ImageFloat(base, kConstAD8));
      pl.body_anim_speed = c.speed;
    }
    return;
  }
  // The record keeps the old animation and speed here, so the next update finds the same
  // difference and tries again.
  if (animated.previous_anim != 0) return;  // the model takes no new animation now
  const float start = std::signbit(c.loop) ? zero : c.loop;
  slots::AnimStart.Call(ctx, base, model, c.anim, static_cast<uint32_t>(0), start, c.speed, blend);
  pl.body_anim = c.anim;
  pl.body_anim_speed = c.speed;
  if (c.loop >= zero) slots::AnimSetLoop.Call(ctx, base, model, c.loop, blend);
  if (c.end >= zero) slots::AnimSetEndFrame.Call(ctx, base, model, c.end);
}

void body_from_player(uint8_t* base, uint32_t body, const PlayerRecord& pl) {
  auto& b = View<PositionRecord>(base, body);
  b.x = pl.position[0];
  b.y = pl.position[1];
  b.z = pl.position[2];
  b.triangle = pl.floor_triangle;
}

// The character step moves the body and the player takes over its position and floor triangle.
// position_enabled is 0 only during that step and is 1 afterwards, whatever it held before.
uint32_t body_leads(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t player) {
  auto& b = View<PositionRecord>(base, body);
  auto& pl = View<PlayerRecord>(base, player);
  pl.position_enabled = 0;
  const uint32_t r = slots::CharacterFrameUpdate.Call(ctx, base, body);
  pl.position_enabled = 1;
  pl.position[0] = b.x;
  pl.position[1] = b.y;
  pl.position[2] = b.z;
  pl.floor_triangle = b.triangle;
  slots::PlayerBodyRoomUpdate.Call(ctx, base, player);
  // Tested after the character step, so it is this update's value. Without the bit view_eye keeps
  // its earlier value.
  if ((b.flags & kDrawnBit) != 0) {
    GuestFrame frame(ctx, 64);
    const uint32_t m = frame.locals();
    const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx, base);
    // m receives the body's first part matrix combined with the current player's view matrix.
    slots::MatrixMultiply.Call(ctx, base, view, pl.body_model.at(base).part_matrices.get(), m);
    const float e = ImageFloat(base, kConst3690);
    for (uint32_t i = 0; i < 3; ++i)
      pl.view_eye[i] = static_cast<float>(std::fma(LoadF32(base, m + 4 * (4 + i)), e, LoadF32(base, m + 4 * (12 + i))));
  }
  return r;
}

// The player here is the one who owns the body, not the one whose view is being prepared. The
// root, action and firing states must be written before CharacterFrameUpdate, which works on them;
// the hand points are fetched after it.
uint32_t player_leads(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t character, int32_t index,
                      bool first_view) {
  auto& ch = View<CharacterRecord>(base, character);
  auto& b = View<PositionRecord>(base, body);
  const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(index));
  auto& pl = View<PlayerRecord>(base, player);
  const float zero = ImageFloat(base, kConstA80);
  const uint32_t h1 = slots::CharacterHeldItem.Call(ctx, base, character, 1u);
  const uint32_t h0 = slots::CharacterHeldItem.Call(ctx, base, character, 0u);
  // An empty hand gives 0 here, which carry_style relies on; only a held object has a position
  // record to read the item from.
  const uint32_t o1 = h1 == 0 ? 0 : View<PositionRecord>(base, h1).owner.get();
  const uint32_t o0 = h0 == 0 ? 0 : View<PositionRecord>(base, h0).owner.get();
  Choice c;
  // Minus one means no loop and no end frame. choose_pose leaves both as they are, so a dead
  // body's animation plays without looping.
  c.loop = c.end = ImageFloat(base, kImageMinusOne);
  if (first_view) Store32(base, kBodyAnimFrameCount, Load32(base, kBodyAnimFrameCount) + 1);
  if (static_cast<int32_t>(Load32(base, kBodyAnimFrameCount)) >= 2) {
    float a1 = pl.aim_elevation, a2 = pl.aim_heading;
    if (pl.death_state == 0) {
      choose_motion(ctx, base, pl, index, carry_style(ctx, base, o0, o1), c);
    } else {
      choose_pose(ctx, base, pl, c);
      a1 = a2 = zero;
    }
    if (c.decided) {
      start_animation(ctx, base, pl, c);
      // start_animation may have put the change off. The pose and elevation belong to the new
      // animation, so they wait until the record names it; the heading below is set either way.
      if (pl.body_anim == c.anim) {
        if (c.pose == 0) {
          ch.aim_target[0] = zero;
          ch.aim_target[1] = zero;
          ch.aim_target[2] = a1;
          set_flags16(base, character + 18, kNoPoseFlag, 0);
        } else {
          set_flags16(base, character + 18, 0, kNoPoseFlag);
          slots::CharacterApplyAimAngle.Call(ctx, base, character, c.pose, 0u, 1u, a1);
        }
      }
      ch.aim_target[3] = a2;
      ch.aim_blend = static_cast<int8_t>(kAfterDecision);
    }
  }

  // Placed before the character step so that it works from the player's position, and again after
  // it so that any movement of its own does not remain.
  body_from_player(base, body, pl);
  const uint32_t model = ch.model;
  GuestFrame frame(ctx, 16);
  const uint32_t root = frame.locals();
  slots::ModelGetRootPosition.Call(ctx, base, model, root);
  // Only x and z are replaced; the root keeps the height read from the model.
  auto& root_point = View<Vec3>(base, root);
  root_point.x = b.x;
  root_point.z = b.z;
  slots::ModelSetRootPosition.Call(ctx, base, model, root);
  // In degrees: yaw 90 with an offset of 10 gives 10 + (360 - 90) = 280, converted to radians in
  // the call.
  const float turn = pl.body_yaw_offset + (ImageFloat(base, kFullTurnDegrees) - pl.yaw);
  slots::ModelSetRootAngle.Call(ctx, base, model, ImageFloat(base, kDegreesToRadians) * turn);

  ch.player_body.pose = c.pose;
  ch.action = static_cast<int8_t>(kFollowAction);
  ch.flags20 |= 1u;
  const auto& hands = View<PlayerRecord>(base, player).hands;
  slots::CharacterSetHeldItemFiring.Call(ctx, base, character, static_cast<uint32_t>(0), hands[0].flash);
  slots::CharacterSetHeldItemFiring.Call(ctx, base, character, static_cast<uint32_t>(1), hands[1].flash);
  const uint32_t r = slots::CharacterFrameUpdate.Call(ctx, base, body);

  const int32_t frame_counter = static_cast<int32_t>(Load32(base, kRunFrameCount));
  for (uint32_t h = 0; h < 2; ++h) {
    const uint32_t point = player + uint32_t(offsetof(PlayerRecord, hand_fire_origin)) + 12 * h;
    auto& stamp = pl.hand_fire_stamp[h];
    // The point is an address inside the player's record, 12 bytes per hand. A success stamps the
    // hand with the run's frame count. At count 100 a stamp of 99 still keeps the last point,
    // while 98 falls back to the muzzle.
    if (slots::CharacterHeldItemPoint.Call(ctx, base, character, h, point) != 0) {
      stamp = frame_counter;
    } else if (stamp < frame_counter - 1) {
      // No point from the held object for more than a frame: follow the
      // first-person muzzle point.
      for (uint32_t i = 0; i < 3; ++i) StoreF32(base, point + 4 * i, pl.hands[h].muzzle[i]);
    }
  }
  set_flags16(base, character + 18, kFollowedFlag, 0);
  body_from_player(base, body, pl);
  return r;
}

}  // namespace
}  // namespace tb

// Chooses who leads for this body in the current view: the body itself, its player, or neither.
// Each refusal clears the drawn bit and returns 0.
TB_GUEST_SIGNED_FUNCTION(PlayerBodyFrameUpdate, uint32_t body) {
  auto& b = View<PositionRecord>(base, body);
  auto not_drawn = [&]() -> uint32_t {
    b.flags = static_cast<uint8_t>(b.flags & ~kDrawnBit);
    return 0;
  };
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       body)));
  const uint32_t character = b.owner;
  // Must come before the flag change below, which writes into the character record.
  if (character == 0) return not_drawn();
  const uint32_t current = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const bool first_view = slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(current)) == 0;
  if (first_view) set_flags16(base, character + 18, 0, kFollowedFlag);
  // A body that belongs to no player slot has nothing to follow.
  if (index < 0 || index >= static_cast<int32_t>(kMaxLocalPlayers)) return not_drawn();
  const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(index));
  auto& pl = View<PlayerRecord>(base, player);
  // The zero test on the record's address comes first, so body_model is read only from a real
  // record.
  if (player == 0 || pl.body_model == 0) return not_drawn();

  // Decided before the player count, so a leading body is stepped in a one-player game too and in
  // its own player's view.
  if (slots::ReadWordDED824.Call(ctx, base) == 0 || static_cast<int32_t>(pl.view_mode_word) == 1)
    return body_leads(ctx, base, body, player);
  // Players do not see their own body from here: with two players, each body is updated during the
  // other's pass.
  if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) < 2 ||
      static_cast<uint32_t>(index) == current)
    return not_drawn();
  return player_leads(ctx, base, body, character, index, first_view);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_player_body_frame_update{tb::ActiveObjectsCallsUp().player_body_frame_update,
                                                         tb::slots::PlayerBodyFrameUpdate};
}  // namespace
