// The attack in place (action 9): the character turns to the player's body,
// aims and asks for shots of its hands (on every run, or in bursts that pass
// between the hands) for a set time. And the animation-sequence action (10):
// entry steps hand over to loop steps of the step table, then the attack's
// firing step runs.
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "characters/action_calls.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "tb_pch/signed_words.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// Same order as in the attack action: hand 0 has the higher bit.
constexpr uint16_t kHandFire[2] = {0x0008, 0x0004};
// kAimFromTick and kFireFromTick are measured against attack_in_place.elapsed, kStaleTicks against
// the game time. Aiming thus has 10 ticks before the first shot is allowed.
constexpr int32_t kStaleTicks = 60, kAimFromTick = 20, kFireFromTick = 30;
constexpr uint32_t kStepSize = 72;

uint32_t mirror_byte(const uint8_t* base, uint32_t model) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(View<AnimatedModel>(base, model).mirror)));
}


void stand(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  slots::CharacterReturnToStand.Call(ctx, base, chr);
  // Written after the call, which could otherwise overwrite it.
  View<CharacterRecord>(base, chr).stand.look_around = 1;
}

void hold(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand) {
  auto& ch = View<CharacterRecord>(base, chr);
  ch.flags18 &= ~kHandFire[hand];
  const uint32_t held = HeldItem(ctx, base, chr, hand);
  if (held != 0) slots::ObjectModelKindCheck.Call(ctx, base, held, 0u);
}

// Ticks to the next burst shot: shorter when the other hand shares the burst.
int32_t burst_interval(bool shared, bool long_gaps) {
  // The halved gaps keep each hand's own pace: two hands taking turns every 20 ticks shoot every
  // 40 each, as a lone hand does.
  if (shared) return long_gaps ? 90 : 20;
  return long_gaps ? 180 : 40;
}

// Index of a step record in the step table, or -1 outside it.
int32_t step_index(uint32_t step) {
  // The first test has to come before the subtraction, which is unsigned and would wrap for an
  // address below the table. An address 720 bytes in is step 10; 100 bytes in is no step and gives
  // -1.
  if (step < kAnimStepTable || (step - kAnimStepTable) % kStepSize != 0) return -1;
  const uint32_t k = (step - kAnimStepTable) / kStepSize;
  return k < 0x10000 ? static_cast<int32_t>(k) : -1;
}

uint32_t step_blend(int32_t k) {
  switch (k) {
    case 8: case 9: case 12: case 16:
      return kStepBlendW;
    case 10: case 14: case 18:
      return kStepBlendX;
    case 11: case 15: case 19:
      return kStepBlendY;
    case 13: case 17:
      return kStepBlendZ;
    // Also taken by -1, so a record outside the table still gets a blend.
    default:
      return kStepBlend;
  }
}

float step_speed(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  return LerpBySkill(ctx, base, chr, F(base, kStepRateLow), F(base, kStepRateHigh));
}

// Makes a step record the current entry and plays it: start, end frame by whether the attack is
// closing, then the record's extra turn spread over the blend. CharacterAnimSequenceStep uses it
// to go from an entry step to its loop step.
void start_step(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t step) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float blend = F(base, step_blend(step_index(step)));
  const float zero = F(base, kConstA80);
  ch.attack.entry = step;
  ch.attack.phase = 2;
  ch.ai_delay = 0;
  const uint32_t model = Model(base, chr);
  const uint32_t flag = mirror_byte(base, model);
  const auto& e = View<AttackAnimEntry>(base, step);
  AnimStartCall(ctx, base, model, e.animation, flag, e.start_frame, step_speed(ctx, base, chr),
                blend);
  const auto at = [&](uint32_t off) { return LoadF32(base, step + off); };
  // Negative frames count as unset. With -1 at 32 and 45 at 20 the run ends at 45; if both are
  // negative, no end is set here. When closing there is no such gap, as the frame at 28 is the
  // last resort.
  if (ch.attack.closing == 0) {
    if (!(at(32) < zero))
      SetEndFrame(ctx, base, model, at(32));
    else if (!(at(20) < zero))
      SetEndFrame(ctx, base, model, at(20));
  } else {
    SetEndFrame(ctx, base, model, !(at(36) < zero) ? at(36) : at(28));
  }
  const float turn = at(12);
  if (turn != zero) {
    const uint32_t state =
        slots::ModelNodeState.Call(ctx, base, model, model_tree::FirstNode(base, model));
    auto& root_state = View<model_tree::RootState>(base, state);
    // A blend of 0 (a player's copy) would divide the turn by 0: it turns in
    // one tick.
    const float ticks = blend > zero ? blend : F(base, kConstAD8);
    if (!(blend > zero))
      NoteUnplacedZero(kStepBlend, "kStepBlend, kStepBlendW, kStepBlendX, kStepBlendY, kStepBlendZ",
                       "a guard's attack steps start without a blend and take their turn in one tick");
    root_state.extra_turn_ticks = ticks;
    const float rate = turn / ticks;
    // A turn of 1.5 over 10 ticks gives 0.15 per tick. It is negated for the plain animation and
    // kept for the mirrored one, so the two turn opposite ways.
    root_state.extra_turn = flag != 0 ? rate : -rate;
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(CharacterAttackInPlaceStep, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  const int32_t ticks = LoadS32(base, kGameTime);
  // Elapsed time grows by the frame step and may jump over a limit, which is why the limits are
  // tested as ranges and not for equality.
  const int32_t time = static_cast<int32_t>(ch.attack_in_place.elapsed) + LoadS32(base, kFrameStep);
  ch.attack_in_place.elapsed = static_cast<uint32_t>(time);
  // Renewed on each run. TryStartAction13 reads this stamp and refuses a side walk until more than
  // 180 ticks have passed since.
  ch.stamp200 = static_cast<int32_t>(ticks);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  // Three ways out: a move_result of 1, a stamp204 more than 60 ticks old (at tick 1000, 939 ends
  // the attack and 940 does not), or a run longer than give_up.
  if (ch.move_result == 1 || ch.stamp204 < ticks - kStaleTicks || time > static_cast<int32_t>(ch.attack_in_place.give_up)) {
    // Play the running animation on to a resting frame before standing.
    const uint32_t anim = slots::AnimCurrentAnimation.Call(ctx, base, model);
    const float rest = static_cast<float>(View<AnimationHead>(base, anim).frame_count.get()) * F(base, kAttackStopFraction);
    const float c = CurrentFrame(ctx, base, model);
    // A run that is already past the resting frame is sent to the kConstA80 frame instead.
    slots::AnimRampSpeedToFrame.Call(ctx, base, model, c <= rest ? rest : F(base, kConstA80),
                                     F(base, kAttackPlayOnTime));
    ch.player_note = static_cast<int32_t>(ticks);
    // Copies the three position words as raw bits, so the noted point is exactly the body's
    // position. The triangle stored next belongs to the same moment.
    for (uint32_t off = 0; off < 12; off += 4) Store32(base, chr + 216 + off, Load32(base, body + 12 + off));
    ch.noted_rooms = bp.triangle;
    stand(ctx, base, chr);
    return;
  }
  const uint32_t pos = ch.position;
  auto& pr = View<PositionRecord>(base, pos);
  const float dx = bp.x - pr.x;
  const float dz = bp.z - pr.z;
  // The result is not used and the run goes on. With both bounds reading 0, no dx can lie strictly
  // between them, so the closeness test fails.
  UnplacedDataMissing(base, kAttackStopFraction, 20,
                      "kAttackStopFraction, kAttackPlayOnTime, kAttackCloseLow, kAttackCloseHigh, kAttackAimRate",
                      "a guard attacking in place stops its run at once, keeps on as the player comes close and "
                      "does not turn its aim");
  const float low = F(base, kAttackCloseLow), high = F(base, kAttackCloseHigh);
  // A square around the character, not a circle, and height plays no part. With bounds of -100 and
  // 100, an offset of 90 on both axes counts as close although the distance is about 127.
  if (low < dx && dx < high && low < dz && dz < high) {
    slots::CharacterNotePlayerPosition.Call(ctx, base, chr);
    stand(ctx, base, chr);
    return;
  }
  // The mark is set once and not taken back here. Turning goes on each run, but firing no longer
  // waits for it.
  if (slots::CharacterTurnToPoint.Call(ctx, base, chr, body + 12, 0, chr + 84) != 0) ch.attack_in_place.facing = 1;
  if (time < kAimFromTick) {
    for (uint32_t off : {336u, 340u, 344u, 348u}) StoreF32(base, chr + off, F(base, kConstA80));
    ch.aim_blend = 10;
  } else {
    slots::CharacterAimAtTarget.Call(ctx, base, chr, static_cast<uint32_t>(ch.attack_in_place.entry),
                                     static_cast<uint32_t>(static_cast<int8_t>(ch.attack_in_place.hand_fires[1])), static_cast<uint32_t>(static_cast<int8_t>(ch.attack_in_place.hand_fires[0])), F(base, kAttackAimRate));
  }
  if (ch.attack_in_place.facing == 0 || time < kFireFromTick) {
    hold(ctx, base, chr, 1);
    hold(ctx, base, chr, 0);
    return;
  }
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const bool burst = ch.attack_in_place.bursts[hand] != 0;
    const bool other_burst = ch.attack_in_place.bursts[1 - hand] != 0;
    const bool others_turn = ch.attack_in_place.burst_hand != hand;
    // A hand without bursts passes whenever it is allowed to fire. A bursting hand also waits for
    // next_burst, and for its turn, but only if the other hand bursts too.
    if (ch.attack_in_place.hand_fires[hand] == 0 || (burst && time <= static_cast<int32_t>(ch.attack_in_place.next_burst)) ||
        (burst && others_turn && other_burst)) {
      hold(ctx, base, chr, hand);
      continue;
    }
    if (burst) {
      const bool long_gaps = ch.attack_in_place.long_gaps[hand] != 0;
      // Both hands share this time. A shot at 50 with a gap of 20 sets 70, so the next comes at 71
      // at the earliest, and the other hand, checked later in this same loop, already holds.
      ch.attack_in_place.next_burst = static_cast<uint32_t>(time + burst_interval(other_burst, long_gaps));
      ch.attack_in_place.burst_hand = 1 - ch.attack_in_place.burst_hand;
    }
    ch.flags18 |= kHandFire[hand];
  }
}

// Steps 4 to 7 of the table are entry steps and 8 to 19 loop steps; other entries, and an attack
// that is not armed, go straight to the firing step.
TB_GUEST_SIGNED_FUNCTION(CharacterAnimSequenceStep, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  if (ch.attack.armed != 0) {
    const uint32_t model = Model(base, chr);
    const float c = CurrentFrame(ctx, base, model);
    const uint32_t step = ch.attack.entry;
    const int32_t k = step_index(step);
    const auto at = [&](uint32_t off) { return LoadF32(base, step + off); };
    const float zero = F(base, kConstA80);
    if (k >= 4 && k <= 7) {
      if (!(c < at(20))) {
        uint32_t ahead = 4;
        // With one firing hand, step 5 leads to step 9. With both it leads to 13 or 17 at random,
        // and only then is a random bit drawn.
        if (ch.attack.hand_fires[1] != 0 && ch.attack.hand_fires[0] != 0) ahead = RandomBitOfSecond(ctx, base) ? 12 : 8;
        start_step(ctx, base, chr, step + kStepSize * ahead);
      }
    } else if (k >= 8 && k <= 19) {
      // Continues a loop step that stopped at or before the frame at 36, as CharacterAttackStep
      // does for its loop frame. Past that frame the test fails, so it happens once.
      if (ch.attack.closing == 0 && at(36) > zero && c <= at(36) && !(c < EndFrame(ctx, base, model))) {
        const uint32_t anim = slots::AnimCurrentAnimation.Call(ctx, base, model);
        AnimStartCall(ctx, base, model, anim, mirror_byte(base, model), at(36), step_speed(ctx, base, chr),
                      F(base, kStepBlend));
        if (ch.attack.end_at_fire_window == 0)
          SetEndFrame(ctx, base, model, at(28));
        else if (!(at(20) < zero))
          SetEndFrame(ctx, base, model, at(20));
      }
    }
  }
  // Runs after a change of step too. It reads the entry and the frame afresh, so it works on the
  // new step.
  slots::CharacterAttackFireStep.Call(ctx, base, chr);
}
