// The attack (action 8): an attack animation of a table plays while the
// character turns to its target, aims and raises fire requests for its hands
// in bursts; a burst that is over either switches to its closing animation or
// the character stands. Also the starter that picks a table by what the
// character holds and the turn rates of a table's entries.
#include "ai_commands/ai_commands.h"
#include "characters/action_calls.h"
#include "core_matrix/matrix.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// Guest addresses, not values: the two scales are read through F in refire, and the three tables
// go to StartAttackAction by address.
constexpr uint32_t kShortCycleScale = 0x8200709C;
constexpr uint32_t kLongCycleScale = 0x82007098;
constexpr uint32_t kPlainTable = 0x82C898C0;
constexpr uint32_t kOneHandTable = 0x82C89C28;
constexpr uint32_t kBothHandsTable = 0x82C89F48;

// Bits of attack.target_flags. CharacterAttackStep sets kAimedIn itself once the first stage of a
// kAimFirst attack reaches its end frame, and strips it again before the attack is started anew.
constexpr uint32_t kTargetPlayer = 0x01, kAimFirst = 0x20, kAimedIn = 0x40;
// The attack's states past 0, in which it runs.
constexpr uint32_t kReAim = 1, kRestartWait = 2;
// Indexed by hand, and the order runs downwards: hand 0 raises 0x0008, hand 1 raises 0x0004.
constexpr uint16_t kFireBit[2] = {0x0008, 0x0004};
constexpr uint32_t kEntrySize = 72;
constexpr int32_t kInterruptTicks = 30;

uint32_t entry_of(const uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).attack.entry; }

// The mirror byte goes through int8_t so that it is sign-extended to the full register: 0x01 stays
// 1, 0xFF becomes 0xFFFFFFFF.
uint32_t mirror_of(const uint8_t* base, uint32_t model) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(View<AnimatedModel>(base, model).mirror)));
}

uint32_t signed_byte(const uint8_t* base, uint32_t a) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(Load8(base, a))));
}

float attack_speed(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  return LerpBySkill(ctx, base, chr, F(base, kImageHalf), F(base, kConst3720));
}

// The running animation again from `start`.
void restart(PPCContext& ctx, uint8_t* base, uint32_t model, float start, float speed, float blend) {
  // Replays whatever animation the model holds now, with its mirroring kept. It does not look at
  // attack.entry, so a changed entry alone does not change what plays here.
  AnimStartCall(ctx, base, model, View<AnimatedModel>(base, model).anim.get(), mirror_of(base, model), start, speed, blend);
}

void zero_aim(uint8_t* base, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float zero = F(base, kConstA80);
  for (uint32_t off : {340u, 336u, 344u, 348u}) StoreF32(base, chr + off, zero);
  ch.aim_blend = 10;
}

uint32_t aim(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t entry, float rate) {
  // The byte at 57 is passed ahead of the one at 56. The attack in place keeps the same order in
  // its call, hand 1 before hand 0.
  return slots::CharacterAimAtTarget.Call(ctx, base, chr, entry, signed_byte(base, chr + 57),
                                          signed_byte(base, chr + 56), rate);
}

void ramp(PPCContext& ctx, uint8_t* base, uint32_t model, float speed) {
  slots::AnimRampSpeed.Call(ctx, base, model, speed, F(base, kConstA80));
}

// The hand holds its fire; a held object drops its firing display.
void hold_fire(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand) {
  auto& c = View<CharacterRecord>(base, chr);
  c.flags18 &= ~kFireBit[hand];
  // An empty hand gives 0, and then there is no object whose display could be dropped.
  const uint32_t held = HeldItem(ctx, base, chr, hand);
  if (held != 0) slots::ObjectModelKindCheck.Call(ctx, base, held, 0u);
}

void fire(uint8_t* base, uint32_t chr, uint32_t hand) {
  auto& c = View<CharacterRecord>(base, chr);
  c.flags18 |= kFireBit[hand];
  // The stamp records when fire was last asked for. CharacterAttackFireStep compares it with
  // shot_tick to notice requests that bring no shot.
  c.attack.fire_tick = Load32(base, kGameTime);
}

// A hand without single shots fires on every step of the half-open window.
void window_fire(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand, float f) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t at = entry_of(base, chr);
  const auto& e = View<AttackAnimEntry>(base, at);
  const uint32_t model = Model(base, chr);
  if (e.fire_from <= f && f < e.fire_until) {
    fire(base, chr, hand);
    const float cycle = e.fire_until - e.fire_from;
    const int32_t ramped = static_cast<int32_t>(c.attack.ramped);
    // Action 10 shares this code and gets a limited time at the kConst368C speed when its window
    // is short. The limit shrinks with the window: 10 frames allow 60 - 2 * 10 = 40 ticks, after
    // which the other branch sets the kImageHalf speed.
    if (static_cast<uint8_t>(c.action) == 10 && cycle < F(base, kConstC28) && ramped < 60 - 2 * ToIntSaturating(cycle)) {
      ramp(ctx, base, model, F(base, kConst368C));
      // Adds the frame step, not 1, so the limit counts ticks however many of them one call
      // covers.
      c.attack.ramped = static_cast<uint32_t>(ramped + static_cast<int32_t>(Load32(base, kFrameStep)));
    } else {
      ramp(ctx, base, model, F(base, kImageHalf));
    }
    return;
  }
  hold_fire(ctx, base, chr, hand);
  ramp(ctx, base, model, attack_speed(ctx, base, chr));
}

// Single shots: one per cycle, the hands taking turns when both shoot so.
void single_shot(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand, float f) {
  auto& ch = View<CharacterRecord>(base, chr);
  // The mask keeps the index inside the two-element single_shots array.
  const uint32_t turn = ch.attack.next_hand & 1;
  // A hand waits its turn only if the hand whose turn it is also shoots singly. With next_hand 1
  // and single_shots {1, 0}, hand 0 does not wait, since hand 1 would never pass the turn back
  // through this method.
  if (ch.attack.shot_taken != 0 || (hand != ch.attack.next_hand && ch.attack.single_shots[turn] != 0)) {
    hold_fire(ctx, base, chr, hand);
    return;
  }
  const uint32_t at = entry_of(base, chr);
  const auto& e = View<AttackAnimEntry>(base, at);
  const float zero = F(base, kConstA80), first = e.single_from;
  // Without a loop frame the window closes with the fire window.
  const float last = e.loop_frame > zero ? e.loop_frame : e.fire_until;
  // A negative single_from leaves no upper bound: the shot is due from fire_from onwards.
  // Otherwise both ends count, so with a window of 12 to 18 frame 18 still shoots and 18.5 does
  // not.
  const bool due = first < zero ? f >= e.fire_from : first <= f && f <= last;
  if (!due) {
    hold_fire(ctx, base, chr, hand);
    return;
  }
  // Holds both hands for the rest of the cycle. Since the hands are run one after the other in the
  // same step, this also stops the second hand from shooting along with the first.
  ch.attack.shot_taken = 1;
  ch.attack.next_hand = static_cast<uint8_t>(1 - ch.attack.next_hand);
  ch.attack.shots_fired = static_cast<uint8_t>(ch.attack.shots_fired + 1);
  fire(base, chr, hand);
}

// The next cycle of a burst: the fire window (or the single-shot window)
// replayed at a speed by its length.
void refire(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t at = entry_of(base, chr);
  const auto& e = View<AttackAnimEntry>(base, at);
  const float zero = F(base, kConstA80);
  const bool closing = ch.attack.closing != 0;
  // Before the closing animation a cycle runs from fire_from to single_from, in it from
  // single_from to loop_frame. Frames that are not above 0 count as unset: fire_from 10,
  // single_from -1 and fire_until 22 replay 10 to 22.
  const float start = !closing ? e.fire_from : e.single_from > zero ? e.single_from : e.fire_from;
  float end = !closing ? e.single_from : e.loop_frame;
  if (!(end > zero)) end = e.fire_until;
  const float d = end - start;
  // In the two scaled bands the length cancels out: d frames played at d * scale take 1 / scale,
  // so long and short cycles of one band last equally long. Between the bands the speed is fixed.
  float speed = d < F(base, kConst389C)  ? d * F(base, kShortCycleScale)
                : d > F(base, kConst378C) ? d * F(base, kLongCycleScale)
                                          : F(base, kImageHalf);
  // When both hands shoot singly they alternate, one shot per cycle, so each hand gets only every
  // second cycle; the faster replay makes up for that.
  if (ch.attack.single_shots[0] != 0 && ch.attack.single_shots[1] != 0) speed *= F(base, kImageTwo);
  // Without this single_shot would hold both hands through the whole new cycle.
  ch.attack.shot_taken = 0;
  const uint32_t model = Model(base, chr);
  restart(ctx, base, model, start, speed, F(base, kConst2FF0));
  // Reaching this frame is what brings CharacterAttackFireStep back to its decision about the
  // burst.
  SetEndFrame(ctx, base, model, end);
}

}  // namespace
}  // namespace tb

// State 0 is the attack proper. A kAimFirst attack plays to its end frame, then only aims until
// aim returns 0, then passes through kReAim and kRestartWait and is started again by its starter.
// Each change of state takes effect on the next call.
TB_GUEST_SIGNED_FUNCTION(CharacterAttackStep, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  const float f = CurrentFrame(ctx, base, model);
  const uint32_t at = entry_of(base, chr);
  const auto& e = View<AttackAnimEntry>(base, at);
  const uint32_t state = ch.attack.state;
  const float zero = F(base, kConstA80);
  if (state == kReAim) {
    // Only a negative loop_frame counts as unset here, so 0 would start at frame 0. The loop test
    // further down is stricter and wants a frame above 0.
    const float start = e.loop_frame < zero ? e.fire_until : e.loop_frame;
    restart(ctx, base, model, start, attack_speed(ctx, base, chr), F(base, kConst378C));
    // A negative end_frame means none is given; the end frame is then left as the restart made it.
    if (!(e.end_frame < zero)) SetEndFrame(ctx, base, model, e.end_frame);
    zero_aim(base, chr);
    ch.attack.state = kRestartWait;
    return;
  }
  if (state == kRestartWait) {
    if (EndFrame(ctx, base, model) > f) return;
    // Were kAimedIn passed on, the starter would be handed an attack marked as having its first
    // stage behind it.
    const uint32_t flags = ch.attack.target_flags & ~kAimedIn;
    ch.attack.target_flags = flags;
    // An origin of 0 goes back through starter B, which picks a table by the held items; other
    // origins use starter A.
    const auto& starter = ch.attack.origin == 0 ? slots::CharacterStartAttackB : slots::CharacterStartAttackA;
    CallGuest(ctx, base, starter, {chr, flags, ch.attack.target_value});
    return;
  }
  const uint32_t flags = ch.attack.target_flags;
  if ((flags & kAimFirst) != 0) {
    if ((flags & kAimedIn) != 0) {
      // The return skips the fire step, so in this stage no hand is handled and only the aim
      // moves.
      if (aim(ctx, base, chr, at, F(base, kConst325C)) == 0) ch.attack.state = kReAim;
      return;
    }
    if (!(EndFrame(ctx, base, model) > f)) {
      ch.attack.phase = 2;
      ch.attack.target_flags = flags | kAimedIn;
      return;
    }
  }
  // Moves a run that stopped at the loop frame on into its second part. With loop_frame 20 and an
  // end frame of 20 it restarts at 20 with a later end; once the frame is past 20 the test fails,
  // so this does not repeat.
  if (ch.attack.closing == 0 && e.loop_frame > zero && !(f > e.loop_frame) && !(EndFrame(ctx, base, model) > f)) {
    restart(ctx, base, model, e.loop_frame, attack_speed(ctx, base, chr), F(base, kConst378C));
    // Zero in end_at_fire_window stops the second part at fire_until, where a burst can be
    // repeated. Nonzero lets it run to end_frame, and the fire step then ends the burst there.
    if (ch.attack.end_at_fire_window == 0)
      SetEndFrame(ctx, base, model, e.fire_until);
    else if (!(e.end_frame < zero))
      SetEndFrame(ctx, base, model, e.end_frame);
  }
  slots::CharacterAttackFireStep.Call(ctx, base, chr);
}

// Also the last part of CharacterAnimSequenceStep, so attack.entry may point into the step table
// as well as an attack table. The order matters: burst decisions first, since they can restart the
// animation, then turning and aiming, and the hands last, using the frame those decisions left.
TB_GUEST_SIGNED_FUNCTION(CharacterAttackFireStep, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float zero = F(base, kConstA80);
  float f = CurrentFrame(ctx, base, model);
  {
    // Long without a shot in the middle of the fire window: the burst is cut.
    const uint32_t at = entry_of(base, chr);
    const auto& e = View<AttackAnimEntry>(base, at);
    const int32_t stamp = static_cast<int32_t>(ch.attack.shot_tick);
    const int32_t last = static_cast<int32_t>(ch.attack.fire_tick);
    // With fire_tick at 100 a shot_tick of 69 cuts the burst and 70 does not. The frame must also
    // lie strictly inside the window and no previous animation may be set.
    if (stamp < last - kInterruptTicks && View<AnimatedModel>(base, model).previous_anim.get() == 0 && f > e.fire_from + F(base, kConstB88) &&
        f < e.fire_until && (e.loop_frame < zero || f < e.loop_frame)) {
      if (ch.attack.closing != 0) {
        slots::CharacterAttackRestartBurst.Call(ctx, base, chr);
      } else if (slots::CharacterAttackSwitchBurstEntry.Call(ctx, base, chr) == 0) {
        restart(ctx, base, model, e.fire_until, attack_speed(ctx, base, chr), F(base, kConst2FF0));
        if (!(e.end_frame < zero)) SetEndFrame(ctx, base, model, e.end_frame);
      }
      // One past the burst length makes the shots <= burst test below fail, so the burst cannot be
      // continued. Both counts are compared as signed bytes, so burst_shots has to stay below 127.
      ch.attack.shots_fired = static_cast<uint8_t>(ch.attack.burst_shots + 1);
      f = CurrentFrame(ctx, base, model);
    }
  }
  if (!(EndFrame(ctx, base, model) > f)) {
    const int8_t shots = static_cast<int8_t>(ch.attack.shots_fired);
    const int8_t burst = static_cast<int8_t>(ch.attack.burst_shots);
    if (ch.attack.end_at_fire_window == 0 && shots <= burst) {
      // With burst_shots 3, counts 1 and 2 replay the cycle. Count 3 becomes 4 and restarts the
      // burst; if the count still stands at 4 at the next end, the entry is switched or the
      // character stands.
      if (shots == burst) {
        ch.attack.shots_fired = static_cast<uint8_t>(shots + 1);
        slots::CharacterAttackRestartBurst.Call(ctx, base, chr);
        f = CurrentFrame(ctx, base, model);
      } else if (ch.attack.shot_taken != 0) {
        refire(ctx, base, chr);
        f = CurrentFrame(ctx, base, model);
      }
    } else if (slots::CharacterAttackSwitchBurstEntry.Call(ctx, base, chr) != 0) {
      f = CurrentFrame(ctx, base, model);
    } else {
      if ((ch.attack.target_flags & kTargetPlayer) != 0)
        slots::CharacterNotePlayerPosition.Call(ctx, base, chr);
      slots::CharacterReturnToStand.Call(ctx, base, chr);
      // Set after the return to stand, so that call cannot overwrite it. The method must leave
      // here, as everything below works on a running attack.
      ch.stand.look_around = 1;
      return;
    }
  }
  // Read again, because the calls above may have moved attack.entry and the earlier reference
  // belongs to the old entry.
  const uint32_t at = entry_of(base, chr);
  const auto& e = View<AttackAnimEntry>(base, at);
  const uint32_t flags = ch.attack.target_flags;
  if ((flags & kAimedIn) == 0) {
    float end = e.turn_until;
    if ((flags & kAimFirst) != 0) {
      const float anim_end = EndFrame(ctx, base, model);
      // In the first stage turning may not outlast the animation: turn_until 40 with an end frame
      // of 25 gives 25.
      if (end > anim_end) end = anim_end;
    }
    // A mirrored animation faces the other way by the same angle: a quarter turn becomes three
    // quarters, which is a quarter to the other side.
    const float offset = am.mirror != 0 ? F(base, kFullTurnRadians) - e.heading_offset : e.heading_offset;
    const float speed = LerpBySkill(ctx, base, chr, F(base, kConstAD8), F(base, kConst3D40));
    // The float arguments go into their registers by hand, as the call's list holds only the
    // integer ones. They are set after LerpBySkill because that call works on the same context.
    ctx.f1.f64 = end;
    ctx.f2.f64 = speed;
    ctx.f3.f64 = offset;
    const uint32_t turned = CallGuest(ctx, base, slots::CharacterTurnTowardTarget, {chr, signed_byte(base, chr + 48)});
    ch.attack.phase = static_cast<uint8_t>(turned);
  }
  if (f > e.aim_from && f < e.aim_until)
    aim(ctx, base, chr, at, F(base, kConstAD8));
  else
    zero_aim(base, chr);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    if (ch.attack.hand_fires[hand] == 0)
      hold_fire(ctx, base, chr, hand);
    else if (ch.attack.single_shots[hand] == 0)
      window_fire(ctx, base, chr, hand, f);
    else
      single_shot(ctx, base, chr, hand, f);
  }
}

TB_GUEST_FUNCTION(CharacterStartAttackB) {
  // Copied out first, since the calls that follow reuse these registers.
  const uint32_t chr = ctx.r3.u32, flags = ctx.r4.u32, value = ctx.r5.u32;
  const uint32_t o1 = HeldItem(ctx, base, chr, 1), o0 = HeldItem(ctx, base, chr, 0);
  uint32_t table = kPlainTable, hand = 0;
  bool both = false;
  if (o0 != 0 && o1 != 0) {
    const uint32_t u1 = slots::CharacterHeldItemUse.Call(ctx, base, chr, 1u);
    const uint32_t u0 = slots::CharacterHeldItemUse.Call(ctx, base, chr, 0u);
    table = kOneHandTable;
    if (u0 != 0 && u1 != 0) {
      hand = RandomBitOfSecond(ctx, base);
      // Two times in three both hands take part. The hand drawn before still goes to
      // StartAttackAction along with the table.
      if (RandomWord32(ctx, base) % 3 != 0) {
        table = kBothHandsTable;
        both = true;
      }
    } else {
      // Hand 0 is taken only if its item reports a use; if neither does, the choice falls on hand
      // 1.
      hand = u0 == 0 ? 1 : 0;
    }
  } else if (o0 != 0 || o1 != 0) {
    hand = o1 != 0 ? 1 : 0;
    table = ItemAllowsOneHanded(ctx, base, o1 != 0 ? o1 : o0) ? kPlainTable : kOneHandTable;
  }
  GuestFrame frame(ctx, 16);
  // The callee gets a guest address, so the two flags must lie in guest memory, and the frame has
  // to outlive the call. A single hand 1 gives {0, 1}.
  const uint32_t use = frame.locals();
  auto& hands = View<AttackHands>(base, use);
  hands.takes_part[0] = both ? 1 : 1 - hand;
  hands.takes_part[1] = both ? 1 : hand;
  slots::StartAttackAction.Call(ctx, base, chr, table, hand, use, flags, value, 0u);
}

TB_GUEST_SIGNED_FUNCTION(AttackAnimTableTurnRates, uint32_t arg1) {
  const float zero = F(base, kConstA80);
  uint32_t done = 0;
  // A zero first word ends the table, and the result counts the entries before it. Each rate is
  // written back into its entry.
  for (uint32_t e = arg1; Load32(base, e) != 0; e += kEntrySize, ++done) {
    auto& entry = View<AttackAnimEntry>(base, e);
    const float turn_frames = entry.turn_until;
    const auto n = static_cast<uint32_t>(slots::FloatToIntClamped.Call(ctx, base, turn_frames));
    const uint32_t s = slots::AnimRootSum16.Call(ctx, base, entry.animation.get(), 0, static_cast<int32_t>(n)) & 0xFFFF;
    float rate = zero;
    // An entry without turning frames keeps a rate of 0 instead of dividing by 0.
    if (turn_frames > zero) {
      const float k = F(base, kConst414C);
      // Sums of half a turn or more are turns the other way.
      rate = s < 0x8000 ? (static_cast<float>(s) / turn_frames) * k
                        : (static_cast<float>(s) * k - F(base, kFullTurnRadians)) / turn_frames;
    }
    entry.root_turn = rate;
  }
  return done;
}
