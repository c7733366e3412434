// The per-update frame of a hand's held item: fire input, counters, the
// idle logic (use start, queued state, automatic reload and item switch),
// the entry into a use, then the state families in their fixed order.
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "active_objects/upper_calls.h"
#include "active_objects/active_objects.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/player_support_calls.h"
#include "player_control/hand_selection.h"
#include "player_control/view_panes.h"
#include "player_hands/held_item_run.h"
#include "image_constants.h"

namespace tb::hands {

// Steps one hand's held item once per call. HeldItemUpdate latches the fire input, advances the
// counters and lets an idle hand choose a use, a queued state, a reload or an item switch. It then
// maps the item code to its first state and hands the block to the shooting, change and strike
// families. State lives in the HandBlock, so a state entered early in the call can be run later in
// the same call. The small HeldItemRun methods gate effects and shots, play sounds and evaluate
// key tables for all the families.
uint32_t HeldItemRun::Players() const { return slots::CountPlayers.Call(ctx, base); }

// With one player effects go through whatever the two words hold; with more, both must be 0.
// ShotsAllowed has no such exception, so a flash can show on an update whose shot is held back.
bool HeldItemRun::EffectsAllowed() const {
  if (Players() == 1) return true;
  return slots::ReadWord3063EC.Call(ctx, base) == 0 && PlayerWord(8260) == 0;
}

bool HeldItemRun::ShotsAllowed() const { return slots::PauseWord.Call(ctx, base) == 0 && PlayerWord(8260) == 0; }

uint32_t HeldItemRun::Random() const { return slots::RandomInt.Call(ctx, base); }

// The handle word is a guest address, not a value: fire_sound passes the address of one of the
// hand's voice words, and callers that keep no handle pass 0.
void HeldItemRun::Sound(uint32_t id, uint32_t handle_word, uint32_t line) const {
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, handle_word,
                              Load32(base, kEffectsBankWord), kConst36A8, line);
}

void HeldItemRun::SoundAtPlayer(uint32_t id, uint32_t line) const {
  ActiveObjectsCallsUp().sound_at_current_player.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, 0u,
                                                      Load32(base, kEffectsBankWord), kConst36A8, line);
}

// Evaluates the key table into the hand's pose matrix and returns false once the table has run
// out. Callers use that false as the end of the animation. pose_active is raised just while the
// table runs, since the drawing applies the pose matrix only when it is set.
bool HeldItemRun::Play(uint32_t table, float time) const {
  const bool running = slots::EvaluateHandPath.Call(ctx, base, table, time, pose_address(), hand) != 0;
  if (running) block().pose_active = 1;
  return running;
}

namespace {

constexpr uint32_t kItemOneCharge = 0x82423AD8;  // key table of item 31's charge
constexpr int32_t kItem22UseLimit = 200;
constexpr int32_t kChargeLimit = 240;
// Items 18 and 24 stay in the requested state until this many ticks have passed: at 5 ticks they
// still wait, at 6 they fire.
constexpr int32_t kWindUpTicks = 6;

bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The first state of a use, by item family; -1: stay in state 1.
int32_t first_state(HeldItemRun& run) {
  HandBlock& h = run.block();
  const int32_t item = run.local;
  if (item == 43 || in(item, 62, 72) || in(item, 74, 80)) return kIdle;
  if (item == 1 || item == 2) {
    // Two numbers are drawn and the first is dropped; the low bit of the second picks between the
    // A and B animation.
    run.Random();
    const bool odd = (run.Random() & 1) != 0;
    if (item == 1) return odd ? kSwingB1 : kSwingA1;
    return odd ? kStrikeB1 : kStrikeA1;
  }
  if (item == 3) return kHeldThrowHold;
  if (item == 18 || item == 24) return h.ticks < kWindUpTicks ? -1 : kFiring;
  // The charge goes on while fire is held and ends on release or at 240 ticks, whichever comes
  // first. The tick count is saved in the player's word here, before the caller enters the throw
  // state. Letting go after 90 ticks stores 90.
  if (item == 26) {
    if (h.rearmed == 0 && h.ticks < kChargeLimit) return -1;
    run.SetPlayerWord(kPlayerChargeTicks, h.ticks);
    return kChargedThrow;
  }
  if (in(item, 27, 29) || item == 33 || item == 34 || item == 47 || item == 48 || item == 61) return kThrow;
  // The tick count is the time in the charge table. The item stays in state 1 while the table runs
  // and fires on the update where it has ended, so the table's length sets the charge time.
  if (item == 31) return run.Play(kItemOneCharge, static_cast<float>(int32_t(h.ticks))) ? -1 : kFiring;
  // Works in two steps: with frames at 0 the view tint is set and the hand stays in state 1, then
  // with ticks above 0 the fade starts and the item fires. The tick test keeps both from happening
  // on one update.
  if (item == 40) {
    if (h.frames == 0) {
      slots::SetViewTint.Call(run.ctx, run.base, 0u, 0u, 0u, ImageFloat(run.base, kConstAD8));
      return -1;
    }
    if (h.ticks <= 0) return -1;
    slots::StartViewTintFade.Call(run.ctx, run.base, 0u, 0u, 0u, 0u, ImageFloat(run.base, kConst2FF0),
                                  ImageFloat(run.base, kConstA80));
    return kFiring;
  }
  if (in(item, 37, 39) || item == 41 || item == 42 || in(item, 44, 46) || in(item, 49, 59) || item == 73 ||
      in(item, 81, 83))
    return kUsed;
  if (in(item, 4, 17) || in(item, 19, 23) || item == 25 || item == 30 || item == 32 || item == 35 || item == 36 ||
      item == 60)
    return kFiring;
  return kIdle;  // 0 and codes past the table
}

// All three checks must be non-zero, and the later ones are not called once an earlier one gives
// 0.
bool net_game(HeldItemRun& run) {
  return slots::IsNetworkGame.Call(run.ctx, run.base) != 0 && slots::NetMultiplayerFlagGet.Call(run.ctx,
                                   run.base) != 0 &&
         slots::CurrentPlayerNetValue.Call(run.ctx, run.base) != 0;
}

// A hand the automatic item switch may pass over: idle, nothing queued,
// and empty or dry with an empty pool.
bool other_hand_dry(HeldItemRun& run) {
  // An item with ammunition type 0 makes this false even at 0 rounds, because it draws on no pool
  // and so cannot run dry. The pool count is compared as signed, since HandAvailableRounds can go
  // below 0.
  const HandBlock& o = run.other();
  if (o.state != kIdle || o.queued_state != 0) return false;
  const int32_t item = LocalItem(o);
  if (item == 0) return true;
  return o.rounds == 0 && ItemAmmoTypeOf(run.base, item) != 0 &&
         static_cast<int32_t>(run.Call(slots::HandAvailableRounds, {1 - run.hand})) <= 0;
}

void idle_logic(HeldItemRun& run) {
  HandBlock& h = run.block();
  // Item 22 counts its uses in use_count, which the drawing raises on each shot. Letting go of the
  // trigger clears the count, so a press at the limit of 200 is refused until release.
  if (run.local == 22 && h.rearmed != 0) h.use_count = 0;
  const bool usable = run.HasFlag(items::kItemNoRoundsNeeded) || h.rounds > 0;
  if (h.fire != 0 && run.local != 0 && usable && (run.local != 22 || h.use_count < kItem22UseLimit)) {
    run.Enter(kUseRequested);
    // Clearing rearmed marks the press as spent. It becomes 1 again when the trigger is let go,
    // which the recoil, charge and throw states read as a release.
    h.rearmed = 0;
  } else if (h.queued_state != 0) {
    run.Enter(h.queued_state);
  }
  // Cleared on both paths, so a use that starts now also drops whatever state was queued.
  h.queued_state = 0;

  // From here on the hand is still idle with an empty magazine and an item that takes ammunition.
  // A use or queued state entered above leaves through this test.
  if (h.state != kIdle || h.rounds != 0 || run.ammo_type == 0) return;
  if (slots::PauseWord.Call(run.ctx, run.base) != 0 || run.PlayerWord(8260) != 0) return;
  // With the refill word set, an empty pool of type 1 is topped up to 1 before it is read, so the
  // reload test below can find a round.
  if (Load32(run.base, kAmmoRefillWord) != 0 && run.ammo_type == 1 &&
      static_cast<int32_t>(Load32(run.base, AmmoPoolAddress(run.player, 1))) <= 0)
    Store32(run.base, AmmoPoolAddress(run.player, 1), 1);
  if (run.AvailableRounds() > 0) {
    run.Enter(kReloadCheck);
    return;
  }
  // Switching waits until the trigger has been let go and the other hand has nothing left to fire
  // or do. Otherwise the switch could interrupt a hand that is still working.
  if (Selection(run.base, run.player).trigger_released == 0 || !other_hand_dry(run)) return;
  slots::PadItemCycleD.Call(run.ctx, run.base);
  // Both hands take over the states that are queued after the item cycle at once, rather than
  // through idle_logic on a later update. The counters restart with them, because the state code
  // reads frames and ticks as time since entry.
  for (HandBlock* b : {&run.block(), &run.other()}) {
    b->state = int32_t(b->queued_state);
    b->queued_state = 0;
    b->frames = 0;
    b->ticks = 0;
  }
}

}  // namespace
}  // namespace tb::hands

using namespace tb::hands;

TB_GUEST_FUNCTION(HeldItemUpdate) {
  HeldItemRun run(ctx, base, ctx.r3.u32);
  const int32_t fire = ctx.r4.s32;
  HandBlock& h = run.block();
  run.net_game = net_game(run);
  const uint32_t net_state = slots::FindNetPlayerStateForCurrentPlayer.Call(run.ctx, run.base);

  h.fire_previous = int32_t(h.fire);
  h.fire = fire;
  if (fire == 0) h.rearmed = 1;
  // In a network game the other consoles' trigger drives the strike and
  // throw items: the replicated property is read through its own routine.
  const int32_t held = h.item;
  // For items 1 to 3 the property's read routine, found at +24 of the table its first word points
  // to, replaces the local trigger. It is called twice: the first result gives fire and the
  // second, inverted, gives rearmed. This runs after the local assignments so that it overrides
  // them.
  if (run.net_game && net_state != 0 && held >= 1 && held <= 3) {
    const uint32_t property = net_state + 2220;
    const uint32_t read = Load32(base, Load32(base, property) + 24);
    const uint32_t first = CallGuestAddress(ctx, base, read, {property});
    const uint32_t second = CallGuestAddress(ctx, base, read, {property});
    h.fire = first != 0 ? 1 : 0;
    h.rearmed = second == 0 ? 1 : 0;
  }

  // The shot flag lasts one update: a family sets it again later in this call if a shot happens.
  h.shot = 0;
  // A flash of 2 lasts one update longer than a flash of 1: 2 becomes 1, then 0.
  h.flash = h.flash == 2 ? 1 : 0;
  const int32_t step = run.FrameStep();
  // frames counts updates and ticks counts elapsed steps, so a step of 3 adds 1 to frames and 3 to
  // ticks. A step of 0 leaves both alone.
  if (step > 0) {
    h.ticks = h.ticks + step;
    h.frames = h.frames + 1;
  }
  h.pose_active = 0;

  if (h.state == kIdle) idle_logic(run);

  // Tested after the idle logic, so a use requested just above picks its first state in this same
  // call. A result of -1 keeps the hand in the requested state to wind up or charge, and burst
  // stays at 0 until firing begins.
  if (h.state == kUseRequested) {
    const int32_t next = first_state(run);
    if (next >= 0) run.Enter(next);
    h.burst = 0;
  }

  RunShootingStates(run);
  RunChangeStates(run);
  RunStrikeStates(run);
}

// When both hands hold item 15 or 16 they share the pool, and the rounds the other hand has set
// aside are taken off. A pool of 10 with 4 set aside gives 6. The result may be negative, so
// callers must read it as signed.
TB_GUEST_FUNCTION(HandAvailableRounds) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t hand = ctx.r3.u32;
  const HandBlock& h = Hand(base, player, hand);
  const HandBlock& o = Hand(base, player, 1 - hand);
  const int32_t item = h.item;
  int32_t rounds = static_cast<int32_t>(Load32(base, AmmoPoolAddress(player, ItemAmmoTypeOf(base, item))));
  const int32_t other_item = o.item;
  if ((item == 15 || item == 16) && (other_item == 15 || other_item == 16)) rounds -= o.set_aside;
  ctx.r3.u64 = static_cast<uint32_t>(rounds);
}

// Firing lets an open burst finish after release just while this word is 0.
TB_GUEST_FUNCTION(CurrentPlayerAimWord) { ctx.r3.u64 = Load32(base, CurrentPlayerAddress(base) + 556); }
