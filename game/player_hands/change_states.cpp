// The change and reload family: put away, change and bring up; reload;
// quick change. Every state writes the hand's lowered pose so the item
// visibly drops and rises.
#include <cmath>

#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_audio/game_audio.h"
#include "players/item_lists.h"
#include "player_control/inventory.h"
#include "player_hands/held_item_run.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "active_objects/held_item_models.h"
#include "player_hands/upper_calls.h"

namespace tb::hands {
namespace {

// Moves one hand's held item through being put away, reloaded or quick changed, one state at a
// time. RunChangeStates tests the states in sequence on the live hand block, so a state that ends
// can hand over to the next within the same call. Each state turns the tick count into an angle,
// writes the pose matrix and offset, and leaves either through Enter, which zeroes frames and
// ticks, or by writing the state directly, which keeps them counting. Rounds return to the pool
// before the item is swapped, and HandReload fills the magazine as the item starts to rise.
constexpr uint32_t kFullAngle = 0x82003860;        // Pa
constexpr uint32_t kFullAngleDouble = 0x82003858;  // Pd
constexpr uint32_t kLiftScaleItem25 = 0x82003710;  // Pc'
constexpr uint32_t kReloadLowerRate = 0x82003854;  // Pr
constexpr uint32_t kReloadRaiseRate = 0x8200384C;  // Pu
constexpr uint32_t kHand1Tilt = 0x82003850;        // Pz
constexpr int32_t kLowerTicks = 16;
constexpr int32_t kRaiseTicks = 23;
constexpr int32_t kSplitTicks = 12;
constexpr int32_t kOwnItemUpgrade = 17;

struct PoseConstants {
  float p0, p1, pa, pb, pc, pr, pu, pz;
  double pd, ps;
  explicit PoseConstants(const HeldItemRun& run) {
    const uint8_t* b = run.base;
    p0 = ImageFloat(b, kConstA80);
    p1 = ImageFloat(b, kConstAD8);
    pa = ImageFloat(b, kFullAngle);
    pb = ImageFloat(b, kConst3864);
    // Item 25 has its own lift scale, but only the reload poses use it; lowered_pose and
    // fully_lowered_pose read kConst3714 themselves.
    pc = ImageFloat(b, run.local == 25 ? kLiftScaleItem25 : kConst3714);
    pr = ImageFloat(b, kReloadLowerRate);
    pu = ImageFloat(b, kReloadRaiseRate);
    pz = ImageFloat(b, kHand1Tilt);
    pd = LoadF64(b, kFullAngleDouble);
    ps = LoadF64(b, kConstAC0);
  }
};

// Writes only the offset row, so it has to follow the matrix calls that build the rotation in the
// same pose matrix.
void set_offset(HandBlock& h, float x, float y, float z) {
  h.pose.m[3][0] = x;
  h.pose.m[3][1] = y;
  h.pose.m[3][2] = z;
  h.pose_active = 1;
}

// The pose lowered by angle x.
void lowered_pose(HeldItemRun& run, float x) {
  const PoseConstants k(run);
  const float lift = ImageFloat(run.base, kConst3714);
  slots::MatrixRotationX.Call(run.ctx, run.base, x, run.pose_address());
  set_offset(run.block(), k.p0, (k.p1 - std::cos(x)) * lift, std::sin(x) * k.pb);
}

// Fully lowered: the angle Pa, the offset from its double Pd.
void fully_lowered_pose(HeldItemRun& run) {
  const PoseConstants k(run);
  const float lift = ImageFloat(run.base, kConst3714);
  slots::MatrixRotationX.Call(run.ctx, run.base, k.pa, run.pose_address());
  set_offset(run.block(), k.p0, (k.p1 - static_cast<float>(std::cos(k.pd))) * lift,
             static_cast<float>(std::sin(k.pd)) * k.pb);
}

// The reload pose: tilted by z to the side, lowered by x.
void tilt_matrix(HeldItemRun& run, float z, float x) {
  // Room for one matrix of 4 by 4 floats in guest memory, because the matrix routines take guest
  // addresses. It lasts as long as the frame object.
  GuestFrame frame(run.ctx, 64);
  const uint32_t about_x = frame.locals();
  slots::MatrixRotationZ.Call(run.ctx, run.base, z, run.pose_address());
  slots::MatrixRotationX.Call(run.ctx, run.base, x, about_x);
  slots::MatrixMultiplyInPlaceAlt.Call(run.ctx, run.base, about_x, run.pose_address());
}

void reload_pose(HeldItemRun& run, float z, float x) {
  const PoseConstants k(run);
  tilt_matrix(run, z, x);
  set_offset(run.block(), std::sin(z) * k.p0, (k.p1 - std::cos(x)) * k.pc, std::sin(x) * k.pb);
}

// Mirrors a sideways angle for hand 1, so both hands tilt by the same amount in opposite
// directions.
float side(const HeldItemRun& run, float v) { return run.hand == 0 ? v : -v; }

// The sounds play only on a live, interactive player whose hand is ready.
bool sound_allowed(HeldItemRun& run) {
  // HandBusy is true when HandModelReady gives non-zero, so here it lets the sound through rather
  // than blocking it.
  return run.FrameStep() > 0 && run.PlayerWord(128) != 1 && run.HandBusy() &&
         Load32(run.base, kAiLatchWordA) == 0 && run.PlayerWord(480) == 0;
}

void raise_sound(HeldItemRun& run) {
  const int32_t item = run.local;
  // The default applies to whatever no branch names: item 5 plays 232, item 28 plays 235, and item
  // 30 returns without a sound.
  uint32_t id = 232, line = 5565;
  if (item == 2 || item == 3) {
    id = 233, line = 5555;
  } else if (item == 22) {
    id = 242, line = 5550;
  } else if (item >= 27 && item <= 29) {
    id = 235, line = 5561;
  } else if (item == 0 || item == 1 || item == 23 || item == 26 || (item >= 30 && item <= 34) || item == 40 ||
             item == 47 || item == 48 || item == 60 || item == 61 || item == 88) {
    return;
  }
  run.SoundAtPlayer(id, line);
}

bool reload_sound_excluded(int32_t item) {
  // These are the items silent in raise_sound plus those with a raise sound of their own (2, 3, 22
  // and 27 to 29). Sound 50 therefore goes with just the items that rise with sound 232.
  return (item >= 0 && item <= 3) || item == 22 || item == 23 || (item >= 26 && item <= 34) || item == 40 ||
         item == 47 || item == 48 || item == 60 || item == 61 || item == 88;
}

// The item comes up with an animation only when it has a model and its
// record asks for one.
bool raise_animated(HeldItemRun& run) {
  // Item 1 borrows the model of the player's own item for this test only; the flags below still
  // come from the record of item 1.
  const int32_t model_item = run.local == 1 ? run.PlayerWord(kPlayerOwnItem) : run.local;
  if (items::ItemEntry(run.base, model_item).model == 0) return false;
  return run.HasFlag(items::kItemRaiseAnimation) && !run.HasFlag(items::kItemRaiseSuppressed);
}

// kAwaitItem and kBringUp do not count as changing: by then ChangeHandItem has written the other
// hand's new item, so item_away can test the pair against it.
bool changing(const HandBlock& o) {
  const int32_t s = o.state, q = o.queued_state;
  return s == kPutAway || s == kItemAway || s == kQuickLower || s == kQuickWait || s == kQuickRaise ||
         q == kPutAway || q == kQuickLower;
}

void put_away(HeldItemRun& run) {
  HandBlock& h = run.block();
  const uint32_t players = run.Players();
  const int32_t length = players >= 2 ? kSplitTicks : kLowerTicks;
  // One tick more than the lowering takes: 17 against 16 alone, 13 against 12 with two or more
  // players.
  if (h.frames == 0) h.wait_ticks = players == 1 ? 17 : 13;
  const int32_t t = h.ticks;
  if (t < length) {
    // The angle grows evenly with the ticks: at tick 4 of 16 it is a quarter of Pa, at tick 6 of
    // 12 half of it.
    lowered_pose(run, static_cast<float>(t) * PoseConstants(run).pa / static_cast<float>(length));
    return;
  }
  // The pool is chosen by the ammo type of the item still in the hand, so this must come before
  // the swap in item_away.
  const uint32_t pool = AmmoPoolAddress(run.player, run.ammo_type);
  Store32(run.base, pool, Load32(run.base, pool) + static_cast<uint32_t>(int32_t(h.rounds)));
  // ChangeHandItem also returns any rounds above 0 to the pool; without this zero they would be
  // counted twice.
  h.rounds = 0;
  if (players >= 2) slots::RemoveHeldItemObject.Call(run.ctx, run.base, run.hand);
  HandsCallsUp().release_hand_object.Call(run.ctx, run.base, run.hand);
  // Written without Enter so that the ticks run on from the start of the lowering, which is the
  // count item_away compares with wait_ticks.
  h.state = kItemAway;
  // raise_animated reads this word for the model of item 1, so it is settled here, before the next
  // item comes up.
  const bool upgraded = slots::InventoryHasItemC.Call(run.ctx, run.base, uint32_t(kOwnItemUpgrade)) != 0;
  run.SetPlayerWord(kPlayerOwnItem, upgraded ? kOwnItemUpgrade : 1);
}

void item_away(HeldItemRun& run) {
  HandBlock& h = run.block();
  // The hold applies only with wait_flag set; otherwise the swap follows in the same call that
  // ended the lowering.
  const bool waiting = h.wait_flag != 0 && h.ticks < h.wait_ticks;
  if (h.state == kItemAway && !waiting) {
    HandBlock& o = run.other();
    if (!changing(o)) {
      // Items that cannot be held together: a change of hand 0 sends hand 1
      // away empty; a change of hand 1 leaves it empty.
      if (run.hand == 0) {
        // Both branches pass hand 0's item first. In both it is hand 1 that gives way when the
        // result is 0.
        if (slots::InventoryPairStep.Call(run.ctx, run.base, uint32_t(int32_t(h.target_item)),
                                          uint32_t(int32_t(o.item))) == 0) {
          o.queued_state = kPutAway;
          o.target_item = 0;
          o.wait_flag = 0;
        }
      } else if (slots::InventoryPairStep.Call(run.ctx, run.base, uint32_t(int32_t(o.item)),
                                                  uint32_t(int32_t(h.target_item))) == 0) {
        h.target_item = 0;
      }
    }
    slots::ChangeHandItem.Call(run.ctx, run.base, run.hand, int32_t(h.target_item));
    // The swap changed the block, so the local item and ammo type are read again before any later
    // state uses them.
    run.TakeLocalItem();
    h.state = kAwaitItem;
  }
  // Reached in the same call as the swap, so a model that is already ready starts rising at once;
  // otherwise the hand stays here, fully lowered.
  if (h.state == kAwaitItem && !waiting && run.HandBusy()) run.Enter(kBringUp);
  if (h.state == kItemAway || h.state == kAwaitItem) fully_lowered_pose(run);
}

void bring_up(HeldItemRun& run) {
  HandBlock& h = run.block();
  const uint32_t players = run.Players();
  const int32_t length = players >= 2 ? kSplitTicks : kRaiseTicks;
  if (h.frames == 0) {
    if (players >= 2) slots::SpawnHeldItemObject.Call(run.ctx, run.base, run.hand);
    // The swap left the magazine at 0; this fills it from the pool, once, on the first frame.
    run.Call(slots::HandReload, {run.hand});
    // HandsUpdate sets this again only when the trigger goes from held to up, so a trigger held
    // throughout the change leaves it 0.
    Selection(run.base, run.player).trigger_released = 0;
    if (sound_allowed(run)) raise_sound(run);
  }
  const int32_t t = h.ticks;
  // At tick 0 the angle is the full Pa, where fully_lowered_pose left the item, so the rise starts
  // without a jump. An item without the animation goes idle at once, already reloaded.
  if (t < length && raise_animated(run))
    lowered_pose(run, static_cast<float>(length - t) * PoseConstants(run).pa / static_cast<float>(length));
  else
    run.Enter(kIdle);
}

void reload_check(HeldItemRun& run) {
  HandBlock& h = run.block();
  const int16_t capacity = run.Info().magazine;
  // Hand-held ammo skips the test for room in the magazine, but still needs at least one available
  // round. The state is written without Enter, so reload_lower continues from the present tick
  // count.
  if ((h.rounds < capacity || run.HasFlag(items::kItemHandHeldAmmo)) && run.AvailableRounds() >= 1)
    h.state = kReloadLower;
  else
    run.Enter(kIdle);
}

void reload_lower(HeldItemRun& run) {
  HandBlock& h = run.block();
  const int32_t t = h.ticks;
  // A reload_pose of 0 skips the lowering movement and goes straight to the lowered hold.
  if (t < kLowerTicks && h.reload_pose != 0) {
    const PoseConstants k(run);
    const float tf = static_cast<float>(t);
    reload_pose(run, side(run, tf * k.p0), tf * k.pr);
  } else {
    // Enter leaves wait_ticks alone, so this value carries over as the length of the hold in
    // reload_lowered.
    h.wait_ticks = 17;
    run.Enter(kReloadLowered);
  }
}

void reload_lowered(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.frames == 0 && sound_allowed(run) && !reload_sound_excluded(run.local)) run.Sound(50, 0, 5680);
  // Both limits must be met: a large frame step may reach 17 ticks at once, yet the item stays
  // down while frames is 0 or 1.
  if (h.ticks < h.wait_ticks || h.frames < 2) {
    const PoseConstants k(run);
    // Hand 1 takes a tilt constant of its own here instead of the mirrored angle from side().
    tilt_matrix(run, run.hand == 0 ? k.p0 : k.pz, k.pa);
    set_offset(h, static_cast<float>(std::sin(k.ps)) * k.p0, (k.p1 - static_cast<float>(std::cos(k.pd))) * k.pc,
               static_cast<float>(std::sin(k.pd)) * k.pb);
  } else {
    run.Enter(kReloadRaise);
  }
}

void reload_raise(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.frames == 0) {
    // Rounds move only at the start of the raise; during the lowering and the hold, magazine and
    // pool keep their old counts.
    run.Call(slots::HandReload, {run.hand});
    Selection(run.base, run.player).trigger_released = 0;
  }
  const int32_t t = h.ticks;
  if (t < kRaiseTicks && raise_animated(run)) {
    const PoseConstants k(run);
    // Counts down from 23 to 1, so the item starts at its lowest and comes level as the ticks run
    // out.
    const float u = static_cast<float>(kRaiseTicks - t);
    reload_pose(run, side(run, u * k.p0), u * k.pu);
  } else {
    run.Enter(kIdle);
  }
}

// Unlike put_away it returns no rounds to the pool, and its length does not shorten with more
// players.
void quick_lower(HeldItemRun& run) {
  HandBlock& h = run.block();
  const int32_t t = h.ticks;
  if (t < kLowerTicks && h.reload_pose != 0)
    lowered_pose(run, static_cast<float>(t) * PoseConstants(run).pr);
  else
    run.Enter(kQuickWait);
}

void quick_wait(HeldItemRun& run) {
  HandBlock& h = run.block();
  // The request is made on the first frame and repeated on each later one for as long as the model
  // is not ready.
  if (h.frames == 0 || !run.HandBusy()) {
    slots::RequestHandItemModel.Call(run.ctx, run.base, run.hand, uint32_t(int32_t(h.target_item)));
    h.next_item = int32_t(h.target_item);
    run.TakeLocalItem();
  }
  const int32_t slot = run.PlayerWord(kPlayerHandModelState + 4 * run.hand);
  const int32_t loaded = run.PlayerWord(kPlayerHandLoadedItem + 4 * run.hand);
  const int32_t request = run.PlayerWord(kPlayerHandRequest + 4 * run.hand);
  // The second test lets a hand go on without a model state above 0, when its loaded item is 0 and
  // its request word is negative.
  if (slot > 0 || (loaded == 0 && request < 0))
    run.Enter(kQuickRaise);
  else
    fully_lowered_pose(run);
}

void quick_raise(HeldItemRun& run) {
  HandBlock& h = run.block();
  // Items from 33 up skip the object and the reload but still go through the raise below.
  if (h.frames == 0 && run.local < 33) {
    if (run.Players() >= 2) slots::SpawnHeldItemObject.Call(run.ctx, run.base, run.hand);
    run.Call(slots::HandReload, {run.hand});
    Selection(run.base, run.player).trigger_released = 0;
  }
  const int32_t t = h.ticks;
  if (t < kRaiseTicks && raise_animated(run))
    lowered_pose(run, static_cast<float>(kRaiseTicks - t) * PoseConstants(run).pu);
  else
    run.Enter(kIdle);
}

}  // namespace

// The order of the tests matters. With wait_flag 0 and the new model ready, a hand can go from the
// end of put_away through item_away into bring_up in one call; sorted otherwise, each step would
// cost another update.
void RunChangeStates(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state == kPutAway) put_away(run);
  if (h.state == kItemAway || h.state == kAwaitItem) item_away(run);
  if (h.state == kBringUp) bring_up(run);
  if (h.state == kReloadCheck) reload_check(run);
  if (h.state == kReloadLower) reload_lower(run);
  if (h.state == kReloadLowered) reload_lowered(run);
  if (h.state == kReloadRaise) reload_raise(run);
  if (h.state == kQuickLower) quick_lower(run);
  if (h.state == kQuickWait) quick_wait(run);
  if (h.state == kQuickRaise) quick_raise(run);
}

}  // namespace tb::hands
