// Handlers of the actions that play one animation: they watch it against
// its end frame and decide what follows (standing, the next fall animation,
// death or the deferred hit reaction).
#include "ai_commands/ai_commands.h"
#include "ai_commands/action_starters.h"
#include "ai_commands/hit_reactions.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/action_calls.h"
#include "game_audio/game_audio.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace {

// Advances characters whose action is tied to an animation, one step per call. A step mostly
// leaves the action alone until AnimEnded reports the end, then hands over to a starter such as
// CharacterReturnToStand. Those starters reset the stand fields, so look_around is set only after
// they return. Several steps also note where the player was, and the fall and flinch steps alert
// witnesses.
constexpr uint32_t kSpecialSoundAnim = 0x82C83830;
constexpr uint32_t kKneelAnim = 0x82C7D214;
constexpr uint32_t kKneelFallAnim = 0x82C7D494;
constexpr uint32_t kImpactSoundIndex = 0x83062BFC;
// Sound numbers 123 to 133.
constexpr uint32_t kFirstImpactSound = 123, kImpactSounds = 11;
constexpr uint32_t kSpecialSoundDone = 0x02000000;

void play_at(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t sound, uint32_t line) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound,
                                                    static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                   kConst6F44, line);
  slots::SetSoundPositionForward.Call(ctx, base, slot, c.position + 12);
}

// One of the ground-impact sounds, in turn for all characters.
void play_impact(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t line) {
  uint32_t i = Load32(base, kImpactSoundIndex);
  // An index out of range restarts the cycle. Index 10 plays sound 133 and stores 0 for the next
  // impact.
  if (i >= kImpactSounds) i = 0;
  play_at(ctx, base, chr, kFirstImpactSound + i, line);
  Store32(base, kImpactSoundIndex, i + 1 >= kImpactSounds ? 0 : i + 1);
}

// Where the player was when the action ended.
void note_player(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  // Stamps the note with the game time, which gives the stored position an age.
  c.player_note = static_cast<int32_t>(Load32(base, kGameTime));
  auto& noted = View<CharacterRecord>(base, chr).noted_player;
  const auto& body_pos = View<PositionRecord>(base, body);
  noted[0] = body_pos.x;
  noted[1] = body_pos.y;
  noted[2] = body_pos.z;
  c.noted_rooms = bp.triangle;
}

// blend is the guest address of a float, not its value. This path lets the caller choose the
// blend, whereas return_to_stand uses the starter's own.
void init_first_action(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t blend) {
  slots::CharacterInitFirstAction.Call(ctx, base, chr, F(base, blend));
}

void return_to_stand(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  slots::CharacterReturnToStand.Call(ctx, base, chr);
}

}  // namespace

TB_GUEST_FUNCTION(CharacterPlayAnimationStep) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  // There is no return here, so the tests below run on the state the new stand leaves behind; am
  // views the live model and shows its new animation.
  if (c.play_animation.hold_at_end == 0 && AnimEnded(ctx, base, model)) return_to_stand(ctx, base, chr);
  // Gets one chance per animation: the flag is set even when the frame count is odd or the player
  // is too far away for the sound to play. CharacterStartPlayAnimation clears it.
  if (am.anim == kSpecialSoundAnim && CurrentFrame(ctx, base, model) >= F(base, 0x82006F30) &&
      (c.flags20 & kSpecialSoundDone) == 0) {
    if (static_cast<int32_t>(Load32(base, kRunFrameCount)) % 2 == 0) {
      CallGuest(ctx, base, slots::AiDistanceToPlayer, {chr});
      if (FloatResult(ctx) < F(base, 0x82003B3C)) play_at(ctx, base, chr, 257, 4642);
    }
    c.flags20 |= kSpecialSoundDone;
  }
  if (c.ai_delay <= 0 && c.play_animation.delays_ai != 0) {
    // Tops up an expired delay to 14..18; a draw of 7 gives 14 + 7 % 5 = 16.
    c.ai_delay = static_cast<int8_t>(14 + RandomWord32(ctx, base) % 5);
  }
}

TB_GUEST_FUNCTION(CharacterFallStep) {
  const uint32_t chr = ctx.r3.u32;
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float zero = F(base, kConstA80);
  auto& c = View<CharacterRecord>(base, chr);
  constexpr uint32_t kImpactLines[2] = {4776, 4788};
  for (uint32_t i = 0; i < 2; ++i) {
    const float at = c.fall.impact_frame[i];
    // A negative frame means no impact, or one already played, as the value is overwritten after
    // the sound. Frame 0 is valid. If a step jumps past both frames, say 20 and 22 on reaching 25,
    // both sounds play in that step.
    if (!(at < zero) && CurrentFrame(ctx, base, model) >= at) {
      play_impact(ctx, base, chr, kImpactLines[i]);
      c.fall.impact_frame[i] = F(base, kImageMinusOne);
    }
  }
  if (!AnimEnded(ctx, base, model)) {
    slots::CharacterAlertWitnesses.Call(ctx, base, chr, 1u);
    return;
  }
  // A kneeling character is not done yet: the fall animation follows within the same action, and
  // when that ends the test fails and StartAction5 takes over.
  if (am.anim == kKneelAnim) {
    const float n = static_cast<float>(Load16(base, kKneelFallAnim + 4));
    const float d = (n - F(base, kConstAD8)) - F(base, 0x82000B90);
    // The mirror flag is inverted, so an unmirrored kneel continues in a mirrored fall.
    const uint32_t mirror = slots::AnimMirrored.Call(ctx, base, model) == 0 ? 1 : 0;
    AnimStartCall(ctx, base, model, kKneelFallAnim, mirror, F(base, 0x82000B90), F(base, 0x820036C0), d);
    // The speed ramp uses the same length d as the last argument of the start call, so keep the
    // two in step.
    slots::AnimRampSpeed.Call(ctx, base, model, F(base, 0x82000A84), d);
    return;
  }
  slots::StartAction5.Call(ctx, base, chr);
  slots::CharacterAlertWitnesses.Call(ctx, base, chr, 1u);
}

TB_GUEST_FUNCTION(CharacterFlinchStep) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  if (AnimEnded(ctx, base, model)) {
    note_player(ctx, base, chr);
    // From a kneel the character goes straight to the first action with its own blend time.
    if (am.anim == kKneelAnim) {
      init_first_action(ctx, base, chr, 0x82003F18);
    } else {
      return_to_stand(ctx, base, chr);
    }
    c.stand.look_around = 1;
  }
  // Runs on each flinch step, the last included, and passes 0 where the fall step passes 1.
  slots::CharacterAlertWitnesses.Call(ctx, base, chr, 0u);
}

TB_GUEST_FUNCTION(CharacterSidestepStep) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  if (!AnimEnded(ctx, base, Model(base, chr))) return;
  note_player(ctx, base, chr);
  return_to_stand(ctx, base, chr);
  c.stand.look_around = 1;
}

TB_GUEST_FUNCTION(CharacterDeferredHitStep) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  if (!AnimEnded(ctx, base, Model(base, chr))) return;
  // The hit saved earlier is applied now, with its stored bearing and item. No stand comes in
  // between; CharacterReactToHit decides what follows.
  const uint32_t kind = c.deferred_hit.kind;
  slots::CharacterReactToHit.Call(ctx, base, chr, chr + 44, float(c.deferred_hit.bearing), static_cast<int32_t>(kind),
                                  uint32_t(c.deferred_hit.item));
}

TB_GUEST_FUNCTION(CharacterAction11Step) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  if (!AnimEnded(ctx, base, Model(base, chr))) return;
  note_player(ctx, base, chr);
  init_first_action(ctx, base, chr, kConstB88);
  c.stand.look_around = 1;
}

TB_GUEST_FUNCTION(CharacterAction18Step) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  if (!AnimEnded(ctx, base, model)) return;
  // Copied before a starter can replace the model's animation.
  const uint32_t anim = am.anim;
  if (anim == kAction18Anim || anim == kTurnReactionAnim) {
    init_first_action(ctx, base, chr, 0x82003F18);
  } else {
    return_to_stand(ctx, base, chr);
  }
  c.stand.look_around = 1;
}

TB_GUEST_FUNCTION(CharacterAction19Step) {
  const uint32_t chr = ctx.r3.u32;
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  // Nothing here records that the cue was reached, so the call repeats on each step from the cue
  // frame until the action changes.
  if (!(CurrentFrame(ctx, base, model) < F(base, kObjectUseCue))) slots::StartStageStateA.Call(ctx, base);
  if (!AnimEnded(ctx, base, model)) return;
  return_to_stand(ctx, base, chr);
  c.stand.look_around = 1;
}

TB_GUEST_FUNCTION(CharacterAction22Step) {
  const uint32_t chr = ctx.r3.u32;
  if (AnimEnded(ctx, base, Model(base, chr))) return_to_stand(ctx, base, chr);
}

TB_GUEST_FUNCTION(CharacterAction23Step) {
  const uint32_t chr = ctx.r3.u32;
  const uint32_t model = Model(base, chr);
  const float c = CurrentFrame(ctx, base, model);
  const float split = F(base, kAction23Split);
  const bool ended = !(c < EndFrame(ctx, base, model));
  // Without its split (a player's copy) the continuation never starts: the
  // body stands once the first part ends.
  UnplacedDataMissing(base, kAction23Split, 12, "kAction23Split, kAction23Blend, kAction23End, kAction23Continuation",
                      "the player's body plays the first part of its intro animation only");
  // The current frame tells the two parts apart. The continuation starts at the split frame, so
  // later steps fail this test and reach the branch that ends in standing.
  if (c < split) {
    if (!ended) return;
    slots::AnimSpeed.Call(ctx, base, model);
    // FloatResult reads what the last guest call left in the context, so fetch it before making
    // another call.
    const float speed = FloatResult(ctx);
    AnimStartCall(ctx, base, model, kAction23Continuation, 0, split, speed, F(base, kAction23Blend));
    SetEndFrame(ctx, base, model, F(base, kAction23End));
  } else if (ended) {
    return_to_stand(ctx, base, chr);
  }
}
