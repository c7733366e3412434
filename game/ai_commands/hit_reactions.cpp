// Hits on characters: the damage of one hit, the flinch or fall it causes
// (at once or after the running animation), and the knock-down by a blast.
#include <cmath>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "characters/action_calls.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "net_transport/net_transport.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "ai_commands/upper_calls.h"
#include "ai_commands/hit_reactions.h"
#include "stage_objects/upper_calls.h"
#include "characters/upper_calls.h"
#include "characters/character_slots.h"
#include "active_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace {

// Strides for stepping through the image tables. They must equal the sizes of the structs below,
// which the static_asserts enforce.
constexpr uint32_t kHitGroupSize = 44;
constexpr uint32_t kHitChoiceSize = 28;
// The two wall falls are neighbouring HitChoice records: the addresses differ by 0x1C, which is 28
// bytes. start_fall reads them like any entry of a group.
constexpr uint32_t kWallFallA = 0x82C87DF0;
constexpr uint32_t kWallFallB = 0x82C87E0C;
// These two are animations handed straight to the animation start, not HitChoice records, so
// mirror, speed and end frame are chosen in the code.
constexpr uint32_t kSpecialFlinchA = 0x82C7CAE4;
constexpr uint32_t kSpecialFlinchB = 0x82C7CD18;
constexpr uint32_t kShortFall = 0x82C7AC54;
constexpr uint32_t kBlastDirections = 0x82C888B0;
constexpr uint32_t kBlastChoices = 0x82C885B0;
constexpr uint32_t kBlastChoiceSize = 28;
constexpr uint8_t kPlayerBodyType = 6;
// An entry of the hit animation table: the falls and flinches of one hit location.
struct HitGroup {
  // The key that CharacterReactToHit searches for. The search goes in table order, so the first
  // group with a matching location wins.
  be<int32_t> location;  // -1 ends the table
  uint8_t unknown4[24];
  be<uint32_t> falls;  // +28 first choice
  be<int32_t> fall_count;
  be<uint32_t> flinches;  // +36
  be<int32_t> flinch_count;
};
static_assert(sizeof(HitGroup) == kHitGroupSize && offsetof(HitGroup, flinches) == 36);
// A fall or flinch animation of a group.
struct HitChoice {
  be<uint32_t> anim;
  be<uint32_t> mirror;
  // A negative value stands for the last frame, frame_count - 1. Flinches compute that frame,
  // while falls leave the end of the started animation untouched.
  be<float> end_frame;  // below 0 the animation's end
  be<float> speed;
  be<uint32_t> knock_back;  // non-zero: the hit pushes the body
  be<float> impact_frame[2];
};
static_assert(sizeof(HitChoice) == kHitChoiceSize);
// A knock-down animation of a blast direction.
struct BlastChoice {
  be<uint32_t> anim;
  be<uint32_t> mirror;
  // Speed comes before start in the record, but AnimStartCall takes start first. Keep the two
  // apart when editing the call.
  be<float> speed;
  be<float> start;
  be<uint32_t> word16;
  be<float> impact_frame;
  be<float> end_frame;  // below 0 the animation's end
};
static_assert(sizeof(BlastChoice) == kBlastChoiceSize);
// Values of the character's action field. A character in kActionFall or kActionDead takes no
// further hit, and kActionHitDeferred marks a reaction waiting for the running animation.
constexpr int8_t kActionFall = 4, kActionDead = 5, kActionFlinch = 6, kActionHitDeferred = 7;
// These bits and the pair below belong to flags20 of the character. kKeepOnFall is different: it
// is tested in the flags of a held object's record.
constexpr uint32_t kKnockBackFlag = 0x8000, kSecondCounterFlag = 0x00100000;
constexpr uint32_t kDamageLatch = 0x00000100, kIgnoresHits = 0x00000010;
constexpr uint32_t kKeepOnFall = 0x2000;
constexpr int32_t kWornObjectKind = 110;

uint32_t frame_count(const uint8_t* base, uint32_t anim) { return View<AnimationHead>(base, anim).frame_count.get(); }

void set_flag18(uint8_t* base, uint32_t chr, uint16_t bit) { View<CharacterRecord>(base, chr).flags18 |= bit; }

// The fall's ending: the kill is counted and, after a real fall, the held
// objects are let go.
void end_of_fall(PPCContext& ctx, uint8_t* base, uint32_t chr, bool kill) {
  auto& c = View<CharacterRecord>(base, chr);
  // This call and the event announcement run for both values of kill, so a death without a fall
  // animation passes through them too.
  slots::CharacterDropAttachedObjects.Call(ctx, base, chr);
  AiCommandsCallsUp().announce_player_event.Call(ctx, base);
  if ((c.flags20 & kSecondCounterFlag) != 0) slots::BumpStatisticCounter27.Call(ctx, base);
  if (!kill) return;
  for (uint32_t hand = 0; hand < 2; ++hand) {
    // The two held objects are stored as position records in words 352 and 356. The flags that
    // decide whether one is kept sit on the record's owner, one step further.
    const uint32_t object = Load32(base, chr + 352 + 4 * hand);
    if (object != 0 && (View<ObjectRecord>(base, View<PositionRecord>(base, object).owner).flags & kKeepOnFall) == 0) {
      slots::ReleaseAttachedObject.Call(ctx, base, object, 1u);
      set_flag18(base, chr, 0x0001);
    }
  }
}

// Starts a fall from a HitChoice record and fills the state of the fall action. ResetAction goes
// first, so that the fields written after it are not lost to the reset. The caller sets the end
// frame and any slide afterwards.
void start_fall(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t choice, uint32_t capture) {
  auto& c = View<CharacterRecord>(base, chr);
  const auto& fall = View<HitChoice>(base, choice);
  ResetAction(ctx, base, chr);
  c.fall.watcher_index = 0;
  c.action = static_cast<int8_t>(kActionFall);
  c.fall.impact_frame[0] = fall.impact_frame[0];
  c.ai_delay = 0;
  c.fall.impact_frame[1] = fall.impact_frame[1];
  // A fall begins without a slide. CharacterReactToHit overwrites this after start_fall when the
  // hit pushes the body, so the order of the two matters.
  c.fall.slide_duration = F(base, kConstA80);
  AnimStartCaptureCall(ctx, base, Model(base, chr), fall.anim, fall.mirror, F(base, kConstA80), fall.speed,
                       F(base, kConst378C), capture);
}

// Sets the state of a flinch without starting an animation, which the caller does next.
void start_flinch(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  ResetAction(ctx, base, chr);
  c.flinch.watcher_index = 0;
  c.action = static_cast<int8_t>(kActionFlinch);
  c.ai_delay = 0;
  // CharacterReactToHit compares this tick with the game time to recognise a second hit within the
  // same tick.
  c.flinch.start_tick = Load32(base, kGameTime);
}

void set_flinch_end(PPCContext& ctx, uint8_t* base, uint32_t chr, float end) {
  // The end frame is blended with an image constant according to the character's second skill, so
  // the same flinch can last longer for one character than for another.
  SetEndFrame(ctx, base, Model(base, chr), LerpBySecondSkill(ctx, base, chr, end, F(base, 0x82002FF0)));
}

float shot_line(PPCContext& ctx, uint8_t* base, uint32_t pos, float heading, float top, float bottom) {
  slots::CharacterShotLineTest.Call(ctx, base, pos, 0u, 0u, 31u, heading, F(base, 0x82000BD8), top, bottom);
  // The line test leaves its distance in the float result register, so it has to be read before
  // another call replaces it.
  return FloatResult(ctx);
}

}  // namespace

// The angle travels at the third position, which the routine's integer
// registers leave unread.
TB_GUEST_SIGNED_FUNCTION(CharacterReactToHit, uint32_t chr, uint32_t dir, float angle, int32_t location,
                         uint32_t item) {
  // Chooses between three outcomes. Damage below the character's amount gives a flinch; otherwise
  // a wall fall is tried for some angles, and failing that a fall from the hit group is taken. The
  // damage must already be added when this runs, since it is only read here.
  auto& dir_v = View<Vec3>(base, dir);
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = c.position;
  auto& pos_rec = View<PositionRecord>(base, pos);
  // With more than one player, a player's body gets no flinch or fall from this routine.
  if (pos_rec.type == kPlayerBodyType && slots::CountPlayers.Call(ctx, base) > 1) return;
  // A hit in the tick in which a flinch began restarts the animation with capture 0 instead of 1.
  const bool repeat = static_cast<uint8_t>(c.action) == kActionFlinch &&
                      c.flinch.start_tick == Load32(base, kGameTime);
  const uint32_t capture = repeat ? 0 : 1;
  // Group 0 is the fallback: a location that is not in the table ends the search at -1 with g
  // still 0.
  uint32_t g = 0;
  for (uint32_t i = 0;; ++i) {
    const int32_t key = static_cast<int32_t>(Load32(base, kHitAnimTable + kHitGroupSize * i));
    if (key == location) {
      g = i;
      break;
    }
    if (key == -1) break;
  }
  const uint32_t model = Model(base, chr);
  const float damage = c.damage, health = c.amount256;
  // The test is strict, so damage equal to the amount already leads to a fall.
  if (damage < health) {
    // The random draw is reached only for location 7 and an angle strictly between the two bounds.
    // Remainders 0 and 1 out of 5 pass, which is two hits in five.
    if (location == 7 && F(base, 0x8200460C) < angle && angle < F(base, 0x82004608) && RandomWord32(ctx, base) % 5 < 2) {
      const uint32_t k = RandomWord32(ctx, base) % 5;
      start_flinch(ctx, base, chr);
      const bool a = ((RandomWord32(ctx, base) >> 1) & 1) != 0;
      const uint32_t anim = a ? kSpecialFlinchA : kSpecialFlinchB;
      const uint32_t mirror = (RandomWord32(ctx, base) >> 1) & 1;
      AnimStartCaptureCall(ctx, base, model, anim, mirror, F(base, a ? kConstB88 : kConstA80), F(base, 0x82000A84),
                           F(base, kConst378C), capture);
      float end;
      // k picks how much of the animation plays. A value of 4, one case in five, runs to the last
      // frame; a 30-frame animation ends at 29. Values 0 and 1 share one earlier end, 2 and 3
      // another, and both depend on the animation chosen.
      if (k == 4) {
        end = static_cast<float>(frame_count(base, anim)) - 1.0f;
      } else if (a) {
        end = F(base, k < 2 ? 0x82006394 : 0x82007010);
      } else {
        end = F(base, k < 2 ? 0x82003BF4 : 0x82003D74);
      }
      set_flinch_end(ctx, base, chr, end);
      return;
    }
    const HitGroup* group = &View<HitGroup>(base, kHitAnimTable + kHitGroupSize * g);
    if (group->flinches == 0 || group->flinch_count <= 0) return;
    const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
    // The remap goes by row of the table, not by location: row 9 becomes 10 when hand 1 holds
    // something, and row 12 becomes 13 when hand 0 does. Falls keep the row found by the search,
    // because this branch returns before them.
    if (g == 9 && h1 != 0) g = 10;
    if (g == 12 && h0 != 0) g = 13;
    group = &View<HitGroup>(base, kHitAnimTable + kHitGroupSize * g);
    const int32_t count = group->flinch_count;
    // A remapped group without flinches gives no reaction.
    if (group->flinches == 0 || count <= 0) return;
    // A uniform pick by remainder. With 3 flinches and a random word of 7 the remainder is 1, so
    // the record 28 bytes into the list is used. The count test above keeps the divisor from being
    // zero.
    const uint32_t choice = group->flinches + kHitChoiceSize * (RandomWord32(ctx, base) % static_cast<uint32_t>(count));
    const auto& flinch = View<HitChoice>(base, choice);
    start_flinch(ctx, base, chr);
    AnimStartCaptureCall(ctx, base, model, flinch.anim, flinch.mirror, F(base, kConstA80), flinch.speed,
                         F(base, kConst378C), capture);
    float end = flinch.end_frame;
    if (end < F(base, kConstA80)) end = static_cast<float>(frame_count(base, flinch.anim)) - 1.0f;
    set_flinch_end(ctx, base, chr, end);
    return;
  }

  // A wall fall is tried for angles outside the two bounds, and then for one hit in 20. The
  // geometry tests below are skipped for the rest.
  if ((angle < F(base, 0x82002ECC) || angle > F(base, 0x820036D4)) && RandomWord32(ctx, base) % 20 == 0) {
    const float y = Facing(ctx, base, model);
    const float full = F(base, kFullTurnRadians);
    float a1 = F(base, 0x82007018) + y;
    float a2 = (F(base, 0x820036D0) + y) - F(base, 0x82003698);
    // Adding the facing can pass a full turn, so one turn is taken off to bring the heading back
    // into range.
    if (a1 >= full) a1 -= full;
    if (a2 >= full) a2 -= full;
    // The callee writes its results through guest addresses, so the scratch space has to be guest
    // memory and not a host variable. The frame gives it back at the end of this block.
    GuestFrame frame(ctx, 16);
    const uint32_t band = frame.locals();
    slots::CharacterExtentForPosition.Call(ctx, base, pos, band, band + 4, band + 8);
    const float top = c.height_ref - F(base, 0x82000B84), bottom = F(base, 0x82000B84);
    const float d1 = shot_line(ctx, base, pos, a1, top, bottom);
    const float d2 = shot_line(ctx, base, pos, a2, top, bottom);
    const float limit = F(base, 0x82000BD8);
    const float gap = d1 - d2;
    // Both distances must be below the constant that shot_line hands to the test, and their
    // difference must lie strictly between two bounds. If one condition fails, the code goes on to
    // the ordinary fall.
    if (d1 < limit && d2 < limit && F(base, 0x82003D3C) < gap && gap < F(base, kConstB88)) {
      const uint32_t choice = ((RandomWord32(ctx, base) >> 1) & 1) == 0 ? kWallFallA : kWallFallB;
      start_fall(ctx, base, chr, choice, capture);
      const float end = View<HitChoice>(base, choice).end_frame;
      if (!(end < F(base, kConstA80))) SetEndFrame(ctx, base, model, end);
      c.radius = F(base, kConstB88);
      end_of_fall(ctx, base, chr, true);
      return;
    }
  }

  const auto& group = View<HitGroup>(base, kHitAnimTable + kHitGroupSize * g);
  const int32_t count = group.fall_count;
  // A group without falls changes no action and starts no animation. end_of_fall still runs, with
  // kill false, so the objects in the hands stay there.
  if (group.falls == 0 || count <= 0) {
    end_of_fall(ctx, base, chr, false);
    return;
  }
  const uint32_t choice = group.falls + kHitChoiceSize * (RandomWord32(ctx, base) % static_cast<uint32_t>(count));
  const auto& fall = View<HitChoice>(base, choice);
  start_fall(ctx, base, chr, choice, capture);
  // This animation is cut at a fixed frame in 99 of 100 cases. In the remaining one the condition
  // fails, and the end frame of the record applies as for other falls.
  if (fall.anim == kShortFall && RandomWord32(ctx, base) % 100 != 0) {
    SetEndFrame(ctx, base, model, F(base, 0x82007014));
  } else if (!(fall.end_frame < F(base, kConstA80))) {
    SetEndFrame(ctx, base, model, fall.end_frame);
  }
  // Strength of the push. The item's own value is used when it is above zero; otherwise a
  // character with kKnockBackFlag gets a constant. If k is still not above zero, the body falls in
  // place.
  float k = slots::ItemPropertyForCharacter.Call(ctx, base, item);
  if (!(k > F(base, kConstA80)) && (c.flags20 & kKnockBackFlag) != 0) k = F(base, 0x82000AD4);
  if (fall.knock_back != 0 && k > F(base, kConstA80)) {
    c.fall.slide_elapsed = F(base, kConstA80);
    // k scales the duration as well as the velocity below, so doubling it doubles both.
    c.fall.slide_duration = F(base, 0x82003864) * k;
    c.fall.slide_velocity[0] = dir_v.x * k;
    c.fall.slide_velocity[1] = dir_v.y * k;
    c.fall.slide_velocity[2] = dir_v.z * k;
  }
  end_of_fall(ctx, base, chr, true);
}

// The third position is not read.
TB_GUEST_SIGNED_FUNCTION(CharacterBlastKnockdown, uint32_t chr, uint32_t point, uint32_t, uint32_t cry,
                         double damage_value) {
  auto& point_v = View<Vec3>(base, point);
  auto& c = View<CharacterRecord>(base, chr);
  const float damage = static_cast<float>(damage_value);
  const uint8_t action = static_cast<uint8_t>(c.action);
  // A character already falling or dead is left untouched: no latch, no damage and no hit count.
  if (action == kActionDead || action == kActionFall) {
    return 0u;
  }
  // The latch is set before the ignore test, so an ignored blast still shows in kHitLatch. The
  // test uses the flags as they were before.
  const uint32_t flags = c.flags20;
  c.flags20 = flags | kHitLatch;
  if ((flags & kIgnoresHits) != 0) {
    return 0u;
  }
  c.damage += damage;
  c.flags20 |= kDamageLatch;
  c.hit_counter = static_cast<int8_t>(c.hit_counter + 1);
  // Stored damage can start below zero and absorb the blast. Damage of -3 and a blast of 2 leave
  // -1, which is kept, and the character stays up.
  if (!(c.damage > F(base, kConstA80))) {
    return 0u;
  }
  // Past the test above, the exact damage no longer matters: it is set to the full amount,
  // whatever the blast added.
  c.damage = c.amount256;
  const uint32_t model = Model(base, chr), pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  const float y = Facing(ctx, base, model);
  float dx = p.x - point_v.x;
  const float dy = p.y - point_v.y;
  float dz = p.z - point_v.z;
  slots::AngleOfVector2.Call(ctx, base, dx, dz);
  const float h = FloatResult(ctx);
  // A blast exactly at the character's position has no direction. The substitute dz keeps the
  // length below from being zero; the heading was taken before this, from the real offsets.
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) dz = F(base, kConstAD8);
  // Dividing by the length leaves a pure direction, so the speed depends on the damage and not on
  // how far away the blast was.
  const float s = F(base, 0x82000ADC) * damage / std::sqrt(dx * dx + dy * dy + dz * dz);
  c.velocity[0] = dx * s;
  c.velocity[1] = dy * s;
  c.velocity[2] = dz * s;
  // Direction of the push relative to the facing. A negative difference gets one full turn added,
  // so that it can be turned into a table index.
  float r = h - y;
  if (r < F(base, kConstA80)) r += F(base, kFullTurnRadians);
  int32_t o = ToIntSaturating(std::fmaf(F(base, 0x82007024), r, F(base, 0x82000A84)));
  // An angle that is not a number gives no index before the table.
  if (o >= 8 || o < 0) o = 0;
  // Eight directions of 8 bytes, so direction 3 is 24 bytes into the table. An index of 8 has gone
  // once round and was folded to 0 above.
  const auto& directions = View<ChoiceList>(base, kBlastDirections + 8 * static_cast<uint32_t>(o));
  const uint32_t list = directions.entries;
  const int32_t n = static_cast<int32_t>(directions.count.get());
  if (list == 0 || n <= 0) {
    // An empty direction list: the damage stays, no knock-down animation.
    rex::GetLogger("game")->warn("characters: blast direction {} has no knock-down choice", o);
    return 0u;
  }
  // The list holds one-byte indices into the table of blast choices, not addresses. An index of 3
  // selects the record at 3 * 28 = 84 bytes.
  const int8_t b = static_cast<int8_t>(Load8(base, list + RandomWord32(ctx, base) % static_cast<uint32_t>(n)));
  const uint32_t choice = kBlastChoices + static_cast<uint32_t>(kBlastChoiceSize * b);
  auto& choice_rec = View<BlastChoice>(base, choice);
  ResetAction(ctx, base, chr);
  c.fall.watcher_index = 0;
  c.action = static_cast<int8_t>(kActionFall);
  c.fall.impact_frame[0] = choice_rec.impact_frame;
  c.ai_delay = 0;
  // A blast record has a single impact frame, so the second one is filled with minus one instead
  // of keeping an old value.
  c.fall.impact_frame[1] = F(base, kImageMinusOne);
  c.fall.slide_duration = F(base, kConstA80);
  AnimStartCall(ctx, base, model, choice_rec.anim, choice_rec.mirror, choice_rec.start,
                choice_rec.speed, F(base, 0x82002FF0));
  if (!(choice_rec.end_frame < F(base, kConstA80))) SetEndFrame(ctx, base, model, choice_rec.end_frame);
  if (cry != 0) slots::CharacterPlayHitSound.Call(ctx, base, chr);
  end_of_fall(ctx, base, chr, true);
  return 1u;
}

TB_GUEST_SIGNED_FUNCTION(CharacterTakeHit, uint32_t chr, int32_t arg2, uint32_t vector, uint32_t item,
                         uint32_t counted) {
  // Works through a hit in a fixed order: sort out a worn object, count the hit, scale the damage,
  // apply it, then react now or later. A return of 1 does not mean that damage was done; a
  // character already down also gives 1.
  auto& c = View<CharacterRecord>(base, chr);
  int32_t kind = arg2;
  const uint32_t pos = c.position;
  auto& pos_rec = View<PositionRecord>(base, pos);
  // A hit on a worn object depends on the object's model group. Group 5 turns it into kind 8, with
  // that kind's damage and reaction. Group 3 only makes a sound, and other groups release the
  // object. In the last two cases the kind stays 110, which does no damage.
  if (kind == kWornObjectKind) {
    if (const uint32_t worn = c.attached; worn != 0) {
      const int32_t group = slots::ObjectModelGroup.Call(ctx, base, worn);
      if (group == 5) {
        kind = 8;
      } else if (group == 3) {
        static constexpr uint32_t sounds[] = {239, 72, 73};
        const uint32_t sound = sounds[RandomWord32(ctx, base) % 3];
        const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound,
                                                          static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                         kWornObjectSource, static_cast<uint32_t>(2721));
        slots::SetSoundPositionForward.Call(ctx, base, slot, pos + 12);
      } else {
        slots::ReleaseAttachedObject.Call(ctx, base, worn, 4u);
        set_flag18(base, chr, 0x0001);
      }
    }
  }
  if (counted != 0 && kind != 0) {
    // The counter is chosen after the worn object was sorted out but before kinds 200 and 201
    // become 15. A hit of kind 200 is therefore counted under 3, not under 2.
    const uint32_t counter = kind == 8 ? 1 : (kind == 7 || kind == 15) ? 2 : kind == 100 ? 4 : kind == 110 ? 5 : 3;
    slots::BumpItemStatistic.Call(ctx, base, static_cast<int32_t>(item), counter);
  }
  // Count and latch come before the ignore test, so a character that ignores hits still registers
  // them and is alerted.
  c.hit_counter = static_cast<int8_t>(c.hit_counter + 1);
  c.flags20 |= kHitLatch;
  if ((c.flags20 & kIgnoresHits) != 0) {
    slots::CharacterAlertOnce.Call(ctx, base, chr);
    return 0;
  }
  const uint8_t action = static_cast<uint8_t>(c.action);
  if (action == kActionFall || action == kActionDead) {
    return 1;
  }
  float damage = slots::ItemPropertyFloat.Call(ctx, base, item);
  // The difficulty scale applies to counted hits in a game with one player; otherwise the item's
  // damage stands.
  if (counted != 0 && slots::CountPlayers.Call(ctx, base) == 1) damage *= LoadF32(base, kDifficultyHitScale);
  // Of the 16 bytes, the first 12 hold the point that the hit came from and the last 4 the frame
  // value used further down.
  GuestFrame frame(ctx, 16);
  const uint32_t from = frame.locals();
  for (uint32_t i = 0; i < 3; ++i) {
    // Stepping back from the character along the hit vector gives a point on the side the hit came
    // from. Position (10, 0, 5) and vector (1, 0, 0) give (9, 0, 5), and the bearing is measured
    // to that point.
    StoreF32(base, from + 4 * i, LoadF32(base, pos + 12 + 4 * i) - LoadF32(base, vector + 4 * i));
  }
  slots::CharacterHeadingToPoint.Call(ctx, base, chr, from);
  const float bearing = FloatResult(ctx);
  // Kinds 200 and 201 are variants of 15 with a factor of their own. After the change of kind they
  // also get the factor for 15 below, so both factors multiply.
  if (kind == 200) {
    damage *= F(base, kHitKind200Factor);
    kind = 15;
  } else if (kind == 201) {
    damage *= F(base, kHitKind201Factor);
    kind = 15;
  }
  // Actions 1, 3, 14 and 16 count as not moving, and so does action 15 while its gait is 0.
  const bool moving = !(action == 1 || action == 3 || action == 14 || action == 16 ||
                        (action == 15 && c.go_to.gait == 0));
  if (item == 1 && moving) {
    UnplacedDataMissing(base, kHitBearingBounds, 16, "kHitBearingBounds",
                        "a moving character takes the front's damage factor from every side");
    const float a1 = F(base, kHitBearingBounds), a2 = F(base, kHitBearingBounds + 4);
    const float a3 = F(base, kHitBearingBounds + 8), a4 = F(base, kHitBearingBounds + 12);
    // Two nested ranges of bearing, the outer one tested first. Outside a1 to a2 the first factor
    // applies, between the outer and the inner range the second, and inside a3 to a4 the third.
    // Swapping the tests would hide the middle case.
    if (bearing < a1 || bearing > a2) {
      damage *= F(base, kPlayerHitFactor);
    } else if (bearing < a3 || bearing > a4) {
      damage *= F(base, kHitKind201Factor);
    } else {
      damage *= F(base, kHitKind200Factor);
    }
  }
  if (kind == 8) {
    damage *= F(base, kHitKind8Factor);
  } else if (kind == 15) {
    damage *= F(base, kHitKind15Factor);
  } else if (kind == 100 || kind == 110) {
    // Damage is dropped for these two kinds, but the routine goes on. Kind 110 leaves before the
    // reaction, while kind 100 can still cause one.
    damage = F(base, kConstA80);
  }
  const uint32_t frame_word = from + 12;
  if (pos_rec.type == kPlayerBodyType) {
    // Only the machine that owns the players applies hits on them.
    const bool remote = slots::IsNetworkGame.Call(ctx, base) != 0 &&
                        slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 &&
                        slots::CurrentPlayerNetValue.Call(ctx, base) == 0;
    if (!remote) {
      // player_take_hit is called with the victim as current player, so the selection is switched
      // for the call and put back after it. The old index is also passed along and must be read
      // before the switch.
      const uint32_t idx = slots::GetCurrentPlayerIndex.Call(ctx, base);
      const uint32_t victim = slots::FindPlayerIndexByObject.Call(ctx, base, pos);
      slots::SelectCurrentPlayer.Call(ctx, base, victim);
      const auto& v = View<Vec3>(base, vector);
      StageObjectsCallsUp().player_take_hit.Call(ctx, base, static_cast<float>(damage * F(base, kPlayerHitFactor)),
                                                 float(v.x), float(v.z), static_cast<int32_t>(idx), 1u);
      slots::SelectCurrentPlayer.Call(ctx, base, idx);
    }
  } else {
    // Modifier 76 holds back the damage only. The latch is still set and the reaction below still
    // follows.
    if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, 76u) == 0) {
      c.damage += damage;
    }
    c.flags20 |= kDamageLatch;
    // Damage still below zero means that the hit was absorbed. If the running action sets no frame
    // limit either, the character is merely alerted and the hit ends here.
    if (c.damage < F(base, kConstA80)) {
      StoreF32(base, frame_word, F(base, kImageMinusOne));
      if (slots::CharacterActionFrameLimit.Call(ctx, base, chr, frame_word) == 0) {
        slots::CharacterAlertOnce.Call(ctx, base, chr);
        return 0;
      }
    }
  }
  if (kind == kWornObjectKind) {
    return 1;
  }
  slots::CharacterNoticesPlayer.Call(ctx, base, chr);
  // Set again because the first call may have written to the word. Minus one means that no end
  // frame was given.
  StoreF32(base, frame_word, F(base, kImageMinusOne));
  // A zero result means that nothing has to finish first, so the reaction starts at once.
  if (slots::CharacterActionFrameLimit.Call(ctx, base, chr, frame_word) == 0) {
    slots::CharacterReactToHit.Call(ctx, base, chr, vector, bearing, static_cast<int32_t>(kind), item);
    return 1;
  }
  const float frame_value = LoadF32(base, frame_word);
  // A frame value that is not below zero shortens or moves the end of the running animation;
  // otherwise that animation keeps its own end.
  if (!(frame_value < F(base, kConstA80))) SetEndFrame(ctx, base, Model(base, chr), frame_value);
  // Keeps what CharacterReactToHit needs, with the same values as the direct call above. The
  // direction is copied component by component because the vector belongs to the caller and may
  // not outlast this call.
  c.action = static_cast<int8_t>(kActionHitDeferred);
  for (uint32_t i = 0; i < 3; ++i) c.deferred_hit.direction[i] = LoadF32(base, vector + 4 * i);
  c.deferred_hit.kind = static_cast<uint32_t>(kind);
  c.deferred_hit.item = item;
  c.deferred_hit.bearing = bearing;
  c.ai_delay = 0;
  return 1;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_react_to_hit{tb::CharactersCallsUp().character_react_to_hit,
                                                       tb::slots::CharacterReactToHit};
// These objects are built at program start and put the routines into call places owned by lower
// folders, which can then call them without including this folder's headers.
const tb::UpperRoutineFill fill_character_take_hit{tb::ActiveObjectsCallsUp().character_take_hit,
                                                   tb::slots::CharacterTakeHit};
const tb::UpperRoutineFill fill_character_blast_knockdown{tb::ActiveObjectsCallsUp().character_blast_knockdown,
                                                          tb::slots::CharacterBlastKnockdown};
}  // namespace
