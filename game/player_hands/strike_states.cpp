// Strikes, throws and used items: keyframed poses, with the shot flag
// marking the hit or the release.
#include "active_objects/active_objects.h"
#include "player_hands/held_item_actions.h"
#include "player_hands/held_item_run.h"
#include "stage_objects/object_records.h"

namespace tb::hands {
namespace {

// Runs the melee strikes, the throws and the used items. A strike or swing steps through numbered
// states as its ticks pass set marks, while one key table plays across them. A throw plays its
// table to the end, releases one item and then plays a follow-through before going idle. The shot
// flag raised here is what the drawing reads to launch the object. RunStrikeStates picks the
// routine by state, and each routine ends by returning the hand to idle.
constexpr uint32_t kStrikeATable = 0x82422CE0;
constexpr uint32_t kStrikeBTable = 0x82422E48;
constexpr uint32_t kSwingATable = 0x824234E8;
constexpr uint32_t kSwingAUpgraded = 0x824237B8;
constexpr uint32_t kSwingBTable = 0x82423650;
constexpr uint32_t kHeldThrowTable = 0x82422FB0;
constexpr uint32_t kHeldFollowTable = 0x82423088;
constexpr uint32_t kChargedThrowTable = 0x82423160;
constexpr uint32_t kChargedFollowTable = 0x82423238;
constexpr uint32_t kThrowTable = 0x82423310;
constexpr uint32_t kThrowFollowTable = 0x824233E8;
// Counted from the start of the strike: the sound comes at 16 ticks and the hit at 24. A swing
// hits at 30.
constexpr int32_t kStrikeSoundTicks = 16;
constexpr int32_t kStrikeHitTicks = 24;
constexpr int32_t kSwingHitTicks = 30;
constexpr uint32_t kStrikeSounds[3] = {95, 96, 97};

// Plays the table; at its end the hand goes idle.
void animate(HeldItemRun& run, uint32_t table) {
  if (!run.PlayAtTicks(table)) run.Enter(kIdle);
}

void strike(HeldItemRun& run) {
  HandBlock& h = run.block();
  const int32_t t = h.ticks;
  // Moving from the first state to the second is what keeps the sound to one per strike. The tests
  // use "at least", so an update that jumps from tick 10 to 25 plays the sound and lands the hit
  // together.
  if ((h.state == kStrikeA1 || h.state == kStrikeB1) && t >= kStrikeSoundTicks) {
    // Two draws make one number, the first giving its low bit. The mask drops the second's top bit
    // so that doubling it cannot overflow. A bit of 1 and a draw of 5 give 11, and 11 % 3 = 2
    // picks sound 97.
    const uint32_t b = run.Random() & 1;
    const uint32_t r = run.Random() & 0x7FFFFFFF;
    run.SoundAtPlayer(kStrikeSounds[(b + 2 * r) % 3], 5835);
    h.state = h.state == kStrikeA1 ? kStrikeA2 : kStrikeB2;
  }
  const int32_t s = h.state;
  if ((s == kStrikeA1 || s == kStrikeA2 || s == kStrikeB1 || s == kStrikeB2) && t >= kStrikeHitTicks) {
    h.shot = 1;
    // Relies on the A states being numbered below the B states. The third state fails the hit
    // test, so the flag is raised on one update of the strike.
    h.state = s <= kStrikeA2 ? kStrikeA3 : kStrikeB3;
  }
  if (h.state >= kStrikeA1 && h.state <= kStrikeA3)
    animate(run, kStrikeATable);
  else if (h.state >= kStrikeB1 && h.state <= kStrikeB3)
    animate(run, kStrikeBTable);
}

void swing(HeldItemRun& run) {
  HandBlock& h = run.block();
  // An own item of 17 swaps the key tables but not the moment of the hit, which stays at 30 ticks.
  const bool upgraded = run.PlayerWord(kPlayerOwnItem) == 17;
  if (h.state == kSwingA1 && h.ticks >= kSwingHitTicks) {
    h.state = kSwingA2;
    h.shot = 1;
  }
  if (h.state == kSwingA1 || h.state == kSwingA2) animate(run, upgraded ? kSwingAUpgraded : kSwingATable);
  if (h.state == kSwingB1 && h.ticks >= kSwingHitTicks) {
    h.state = kSwingB2;
    h.shot = 1;
  }
  if (h.state == kSwingB1 || h.state == kSwingB2) animate(run, upgraded ? kSwingBUpgraded : kSwingBTable);
}

// A throw's release: one item leaves the hand.
void release(HeldItemRun& run, bool shot, int32_t follow) {
  HandBlock& h = run.block();
  h.ready_to_throw = 0;
  if (shot) h.shot = 1;
  h.rounds = h.rounds - 1;
  run.Enter(follow);
}

// The hand is ready again only when the table has ended; until then the model stays in its thrown
// state.
void follow_through(HeldItemRun& run, uint32_t table) {
  if (!run.PlayAtTicks(table)) {
    run.block().ready_to_throw = 1;
    run.Enter(kIdle);
  }
}

void charged_throw(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state == kChargedThrow) {
    if (h.rounds <= 0)
      run.Enter(kIdle);
    else if (!run.PlayAtTicks(kChargedThrowTable))
      release(run, true, kChargedFollow);
  }
  if (h.state == kChargedFollow) follow_through(run, kChargedFollowTable);
}

void held_throw(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state == kHeldThrowHold) {
    if (h.rounds <= 0) {
      run.Enter(kIdle);
    } else if (h.rearmed != 0) {
      // The state is written directly instead of through Enter. If the table had already played
      // out during the hold, the throw below releases in this same update.
      h.state = kHeldThrow;  // let go: the throw goes on from the time counted
    } else if (!run.PlayAtTicks(kHeldThrowTable) &&
               !run.Play(kHeldFollowTable, ImageFloat(run.base, kConstA80))) {
      run.Enter(kHeldThrow);
    }
  }
  if (h.state == kHeldThrow) {
    if (h.rounds <= 0)
      run.Enter(kIdle);
    else if (!run.PlayAtTicks(kHeldThrowTable))
      release(run, !run.net_game, kHeldThrowFollow);
  }
  if (h.state == kHeldThrowFollow) follow_through(run, kHeldFollowTable);
}

void thrown(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state == kThrow) {
    // An item flagged as needing no rounds may be thrown at 0 rounds; others go back to idle.
    if (h.rounds <= 0 && !run.HasFlag(items::kItemNoRoundsNeeded))
      run.Enter(kIdle);
    else if (!run.PlayAtTicks(kThrowTable))
      release(run, true, kThrowFollow);
  }
  if (h.state == kThrowFollow) follow_through(run, kThrowFollowTable);
}

void used(HeldItemRun& run) {
  HandBlock& h = run.block();
  // The action runs with frames at 0. Later updates wait here for the trigger to be let go, and
  // items without a case do nothing but wait.
  if (h.frames == 0) {
    const int32_t item = run.local;
    if (item == 46) {
      run.Call(slots::HeldItemAction46, {});
    } else if (item == 44) {
      run.Call(slots::HeldItemAction44, {});
    } else if (item == 38 || item == 39 || item == 50 || item == 55 || item == 73) {
      // A result of 0 means no object and is skipped. Otherwise the position record leads to its
      // owner, and bit 0x40 is added without touching the owner's other flag bits.
      const uint32_t object = slots::NearbyObjectCheck.Call(run.ctx, run.base);
      if (object != 0) {
        auto& record = View<ObjectRecord>(run.base, View<PositionRecord>(run.base, object).owner);
        record.flag_byte = static_cast<uint8_t>(record.flag_byte | 0x40);
      }
    }
  }
  // A use acts once per press.
  if (h.rearmed != 0) run.Enter(kIdle);
}

}  // namespace

// The range tests need each family's states to stay contiguous and in order; a new state placed
// between them would be sent to the wrong routine.
void RunStrikeStates(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state >= kStrikeA1 && h.state <= kStrikeB3) strike(run);
  if (h.state >= kSwingA1 && h.state <= kSwingB2) swing(run);
  if (h.state == kChargedThrow || h.state == kChargedFollow) charged_throw(run);
  if (h.state >= kHeldThrowHold && h.state <= kHeldThrowFollow) held_throw(run);
  if (h.state == kThrow || h.state == kThrowFollow) thrown(run);
  if (h.state == kUsed) used(run);
}

}  // namespace tb::hands
