/*
 * Steps placed items and attached objects through their slots and checks timers, removal requests
 * and the explosions they ask for. Items are built as objects in guest memory, with their code and
 * timer in the owner record, and a step reads the frame-step word to move the timer on.
 * StartExplosion is replaced by a double that records its arguments and gives an answer set by the
 * test, since that answer can decide whether the item goes away. Later tests follow chains of
 * attached positions, whose links must be made with AttachChildPosition before the call under test
 * walks them.
 */
#include "active_objects/placed_items.h"
#include "active_objects/world_list.h"
#include "core_matrix/matrix.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "game/active_objects/object_step_bench.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// Arguments of one StartExplosion call. The first eight come from registers r3 to r10; the ninth
// and tenth are passed on the stack and so are kept apart.
struct Explosion {
  uint32_t args[8];
  uint32_t extra_word, extra_byte;
};

class PlacedItemsTest : public ObjectStepBench {
 protected:
  void SetUp() override {
    ObjectStepBench::SetUp();
    // The double reads explosions_start at the time of the call, so a test may change the answer
    // between two steps without installing the double again.
    Double(slots::StartExplosion, [this](PPCContext& c, uint8_t* b) {
      Explosion e{};
      for (uint32_t i = 0; i < 8; ++i) e.args[i] = c.gpr(3 + i).u32;
      e.extra_word = StackArgument(b, c, 9);
      e.extra_byte = StackArgument(b, c, 10);
      explosions.push_back(e);
      c.r3.u64 = explosions_start;
    });
  }
  // Code and timer are signed in the owner record, so the casts only keep their bit patterns. The
  // timer must be read back as signed too: a fuse that passed zero by two is stored as 0xFFFE and
  // means -2.
  uint32_t Item(int32_t index, int8_t code, int16_t timer, uint32_t state = 0) {
    const uint32_t thing = Object(index, 8, state);
    WriteU8(Owner(thing) + 128, static_cast<uint8_t>(code));
    WriteU16(Owner(thing) + 130, static_cast<uint16_t>(timer));
    return thing;
  }
  int16_t Timer(uint32_t thing) const { return static_cast<int16_t>(ReadU16(Owner(thing) + 130)); }
  // Going away is a request: the step sets a bit in the owner's flags and the object itself stays
  // readable, so the timer can still be checked afterwards.
  bool Removal(uint32_t thing) const { return (ReadU32(Owner(thing) + 100) & kObjectRemoveNextUpdate) != 0; }
  void StepItem(uint32_t thing) { Call(slots::PlacedItemStep, {thing}); }

  std::vector<Explosion> explosions;
};

TEST_F(PlacedItemsTest, FusesBurnDownAndGoOff) {
  // The item code, the hold word and the answer of StartExplosion together decide a row. For code
  // 26 a hold removes the item without a blast; for 33 a hold gives neither a blast nor a removal,
  // and without a hold a refused start keeps the item even though its timer has moved to -1.
  struct Case {
    int8_t item;
    int16_t timer;
    uint32_t step;
    bool held;
    uint32_t starts;
    int16_t timer_after;
    bool removed;
    size_t explosions;
    uint32_t type;
  } cases[] = {
      {26, 3, 5, false, 1, -2, true, 1, 13},  // 3 - 5 passes below 0 in one frame
      {26, 0, 0, false, 1, 0, false, 0, 0},   // 0 is not below 0
      {87, 1, 1, false, 1, 0, false, 0, 0},
      {26, 1, 2, true, 1, -1, true, 0, 0},    // held: gone without a blast
      {86, 0, 1, true, 1, 0, true, 0, 0},
      {86, 5, 1, false, 1, 5, false, 0, 0},
      {34, 0, 1, true, 1, 0, true, 1, 17},    // the hold word is not looked at
      {27, 1, 2, false, 1, -1, true, 1, 13},
      {33, 0, 1, false, 0, -1, false, 1, 13},  // nothing started: no removal
      {33, 0, 1, true, 1, -1, false, 0, 0},
      {50, 0, 1, false, 1, 0, false, 0, 0},    // other items do nothing
  };
  // Each row gets an object index of its own, so no timer or flag from an earlier row reaches a
  // later one.
  int32_t index = 1;
  for (const Case& c : cases) {
    const uint32_t thing = Item(index++, c.item, c.timer);
    if (c.held) WriteU32(Owner(thing) + 136, 1);
    WriteU32(kFrameStep, c.step);
    // Set before the step, because the double gives this answer while the step is still running.
    explosions_start = c.starts;
    explosions.clear();
    StepItem(thing);
    const std::string what = std::to_string(c.item) + " timer " + std::to_string(c.timer);
    EXPECT_EQ(Timer(thing), c.timer_after) << what;
    EXPECT_EQ(Removal(thing), c.removed) << what;
    ASSERT_EQ(explosions.size(), c.explosions) << what;
    if (c.explosions != 0) {
      EXPECT_EQ(explosions[0].args[3], c.type) << what;
    }
  }
  // These look at the table as a whole: of its eleven rows exactly one starts the timed effect,
  // with 120 as its first argument, and the flag bit stays set to the end.
  EXPECT_EQ(log.Count("StartTimedPlayerEffect"), 1u);
  EXPECT_EQ(log.Calls("StartTimedPlayerEffect")[0].r[0], 120u);
  EXPECT_EQ(ReadU32(kGameFlagWord) & 0x2u, 0x2u);
}

TEST_F(PlacedItemsTest, LargeExplosionBitAndTheMarkedPropChooseTheirTypes) {
  // Timer 0 with a step of 1 falls to -1, so this item goes off in its first step. The top bit of
  // the owner word at offset 12 turns the type from the 13 seen for code 26 above into 17.
  const uint32_t big = Item(1, 26, 0);
  WriteU32(Owner(big) + 12, 0x80000000u);
  WriteU32(kFrameStep, 1);
  StepItem(big);
  // A type 7 object has no fuse set here; the bit in the owner word at offset 8 is what makes it
  // explode at once. The third object differs only in lacking that bit and must stay as it is.
  const uint32_t prop = Object(2, 7);
  WriteU32(Owner(prop) + 8, 0x10000000u);
  StepItem(prop);
  const uint32_t calm = Object(3, 7);
  StepItem(calm);
  ASSERT_EQ(explosions.size(), 2u);
  EXPECT_EQ(explosions[0].args[3], 17u);
  EXPECT_EQ(explosions[1].args[3], 12u);
  EXPECT_TRUE(Removal(prop));
  EXPECT_FALSE(Removal(calm));
}

TEST_F(PlacedItemsTest, ProximityMineArmsListsItselfAndGoesOffNearThePlayer) {
  // A taken first slot makes the mine use the second, so the test can tell a search for a free
  // slot from a plain write to the start of the list.
  WriteU32(kArmedProximityItems, 0x1000);  // slot 0 taken
  const uint32_t mine = Item(1, 28, 2);
  const uint32_t o = Owner(mine);
  // At x 50 the body at x 100 is 50 away, a squared distance of 2500, well outside the trigger.
  WriteF32(mine + 12, 50);
  StepItem(mine);
  EXPECT_EQ(Timer(mine), 1);  // armed, and not off in the same frame
  EXPECT_EQ(ReadU32(kArmedProximityItems + 4), o);
  EXPECT_TRUE(explosions.empty());
  // Timer 1 is where an armed mine rests: further steps do not count it down, and it waits for the
  // distance test instead.
  StepItem(mine);  // the body (x 100) is far
  EXPECT_EQ(Timer(mine), 1);
  WriteF32(mine + 12, 101.5f);  // squared distance 2.25, below the trigger
  StepItem(mine);
  EXPECT_EQ(Timer(mine), -1);
  EXPECT_TRUE(Removal(mine));
  EXPECT_EQ(explosions.size(), 1u);
  // Going off takes the mine out of its own slot. The entry in slot 0 belongs to another item and
  // must survive, or that one would drop off the list.
  EXPECT_EQ(ReadU32(kArmedProximityItems + 4), 0u);
  EXPECT_EQ(ReadU32(kArmedProximityItems), 0x1000u);
}

TEST_F(PlacedItemsTest, RemoteChargeGoesOffOnlyForItsOwnersDetonator) {
  // The player who placed the charge is kept in the state word from bit 17 up, so 2 << 17 means
  // player 2.
  const uint32_t charge = Item(1, 29, 5, 2u << 17);  // placed by player 2
  WriteU32(kFrameStep, 10);
  StepItem(charge);
  // 5 less 10 would be -5, but a charge stops at 1 and waits there. A long frame must not set it
  // off by itself.
  EXPECT_EQ(Timer(charge), 1);
  // One bit per player: 0x3 is players 0 and 1, so player 2's charge ignores it. The later 0x4 |
  // 0x1 contains bit 2 and fires it, with the extra bit doing no harm.
  WriteU32(kDetonatePlayerBits, 0x3);
  StepItem(charge);
  EXPECT_TRUE(explosions.empty());
  WriteU32(kDetonatePlayerBits, 0x4 | 0x1);
  // The stage matters to the type: with 34 as the current stage the charge asks for type 19.
  Double(slots::CurrentStage, [](PPCContext& c, uint8_t*) { c.r3.u64 = 34; });
  StepItem(charge);
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(explosions[0].args[3], 19u);
  EXPECT_EQ(explosions[0].args[5], 2u);  // the source player
  EXPECT_EQ(Timer(charge), -1);
  EXPECT_TRUE(Removal(charge));
}

TEST_F(PlacedItemsTest, NoTimerMovesInALaterPlayersPass) {
  // In a split view items can be stepped once per player's pass. If a later pass moved timers as
  // well, this fuse would go from 3 to -2 and blow, and fuses would burn faster with more players.
  Players(2, 1);
  const uint32_t fuse = Item(1, 26, 3), mine = Item(2, 28, 2);
  WriteU32(kFrameStep, 5);
  StepItem(fuse);
  StepItem(mine);
  EXPECT_EQ(Timer(fuse), 3);
  EXPECT_EQ(Timer(mine), 2);
  EXPECT_TRUE(explosions.empty());
}

TEST_F(PlacedItemsTest, ExplosionOfALooseObjectUsesItsOwnPlace) {
  // Player 1 in the bits from 17 up must come out as the sixth argument, the source player.
  const uint32_t thing = Item(1, 26, 0, 1u << 17);
  WriteU32(thing + 64, 0x55);
  // The result is StartExplosion's own answer passed on; further down, setting that answer to 0
  // turns the result into 0.
  EXPECT_EQ(Call(slots::ExplodeObject, {thing, 13}).u32(), 1u);
  ASSERT_EQ(explosions.size(), 1u);
  const Explosion& e = explosions[0];
  EXPECT_EQ(e.args[0], 0u);
  // For an object carried by nothing the place is handed over as an address inside its owner
  // record, not as a copied point.
  EXPECT_EQ(e.args[1], Owner(thing) + 88);
  EXPECT_EQ(e.args[2], ReadU32(thing + 24));
  EXPECT_EQ(e.args[4], 1u);  // loud
  EXPECT_EQ(e.args[5], 1u);
  EXPECT_EQ(e.args[6], thing + 48);
  EXPECT_EQ(e.args[7], 0u);
  EXPECT_EQ(e.extra_word, 0x55u);
  EXPECT_EQ(e.extra_byte, 0u);
  // Quiet kinds and owner-roomed positions explode in mode 0.
  WriteU32(Owner(thing) + 8, 0x4);
  Call(slots::ExplodeObject, {thing, 13});
  EXPECT_EQ(explosions[1].args[4], 0u);
  WriteU32(Owner(thing) + 8, 0);
  WriteU8(thing + 1, kPositionFlagRoomsFromOwner);
  explosions_start = 0;
  EXPECT_EQ(Call(slots::ExplodeObject, {thing, 13}).u32(), 0u);
  EXPECT_EQ(explosions[2].args[4], 0u);
  EXPECT_EQ(explosions[2].args[7], 1u);
}

TEST_F(PlacedItemsTest, ExplosionOfACarriedObjectStartsAtItsTopmostCarrier) {
  // The item hangs from middle and middle from top, so stopping at the direct parent would give
  // the wrong place. Only top gets a position and a room word below.
  const uint32_t top = Object(1, 2), middle = Object(2, 2), item = Item(3, 26, 0);
  Call(slots::AttachChildPosition, {middle, top});
  Call(slots::AttachChildPosition, {item, middle});
  WriteF32(top + 12, 4);
  WriteF32(top + 16, 5);
  WriteF32(top + 20, 6);
  WriteU32(top + 24, 0x777);
  uint32_t walk = 0;
  // The walk updates the room word in place through its first argument. Writing 0x888 there shows
  // that the explosion uses the walked room and not the 0x777 stored at the carrier.
  Double(slots::CollisionWalkTilesPlain, [&](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32, 0x888);
    c.r3.u64 = walk;
  });
  // The walk's answer decides the mode: 0 gives mode 0 with the eighth argument set to 1, and 1
  // gives mode 1 with it cleared. The place and the room are the same in both rounds.
  for (uint32_t walked : {0u, 1u}) {
    walk = walked;
    explosions.clear();
    Call(slots::ExplodeObject, {item, 13});
    ASSERT_EQ(explosions.size(), 1u);
    const Explosion& e = explosions[0];
    EXPECT_FLOAT_EQ(ReadF32(e.args[1]), 4);
    EXPECT_FLOAT_EQ(ReadF32(e.args[1] + 8), 6);
    EXPECT_EQ(e.args[2], 0x888u);
    EXPECT_EQ(e.args[4], walked);
    EXPECT_EQ(e.args[6], top + 48);
    EXPECT_EQ(e.args[7], walked == 0 ? 1u : 0u);
  }
}

// A drawn carried item goes off where its model's root matrix puts it,
// brought through the current view; a model without that matrix goes off at
// its topmost carrier's place.
TEST_F(PlacedItemsTest, ADrawnCarriedItemExplodesAtItsModelsRoot) {
  const uint32_t top = Object(1, 2), item = Item(3, 26, 0);
  Call(slots::AttachChildPosition, {item, top});
  WriteF32(top + 12, 4);
  WriteF32(top + 16, 5);
  WriteF32(top + 20, 6);
  WriteU8(item + 1, ReadU8(item + 1) | kPositionFlagDrawn);
  WriteU8(top + 1, ReadU8(top + 1) | kPositionFlagRoomsFromOwner);  // no walk
  const uint32_t root = kFixture + 0x91000;
  for (uint32_t i = 0; i < 16; ++i) WriteF32(root + 4 * i, 0.0f);
  // The fourth row of the matrix, at byte offset 48, holds the translation, so the model's root
  // stands at (10, 20, 30).
  WriteF32(root + 48, 10);
  WriteF32(root + 52, 20);
  WriteF32(root + 56, 30);
  uint32_t matrix = 0, view = 0;
  log.Watch(*this, slots::ModelRootMatrix, [&](PPCContext& c, uint8_t*) { c.r3.u64 = matrix; });
  // Adding 100 to x in place of a real transform makes the step visible: 10 becomes 110 while y
  // and z pass unchanged. The matrix address is noted to prove that the current view was the one
  // used.
  log.Watch(*this, slots::MatrixTransformPoint, [&](PPCContext& c, uint8_t* b) {
    view = c.r3.u32;
    StoreF32(b, c.r4.u32, LoadF32(b, c.r4.u32) + 100);
  });
  for (uint32_t m : {root, 0u}) {
    matrix = m;
    view = 0;
    explosions.clear();
    Call(slots::ExplodeObject, {item, 13});
    ASSERT_EQ(explosions.size(), 1u);
    const uint32_t at = explosions[0].args[1];
    const std::vector<float> point{ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)};
    EXPECT_EQ(point, m != 0 ? (std::vector<float>{110, 20, 30}) : (std::vector<float>{4, 5, 6}));
    // Without a root matrix the point is already the carrier's place, so it must not be sent
    // through the view; view stays 0 when the transform is not called.
    EXPECT_EQ(view, m != 0 ? kViewMatrix : 0u);
  }
}

TEST_F(PlacedItemsTest, DroppingATreeDropsTheDeepestFirst) {
  const uint32_t top = Object(1, 2), child = Object(2, 2), grandchild = Object(3, 2), second = Object(4, 2);
  Call(slots::AttachChildPosition, {child, top});
  Call(slots::AttachChildPosition, {grandchild, child});
  Call(slots::AttachChildPosition, {second, top});
  Call(slots::DropAttachedTree, {top});
  std::vector<uint64_t> dropped;
  for (const auto& c : log.Calls("DropObject")) dropped.push_back(c.r[0]);
  // Of two siblings the later attached comes first, and a child comes before its parent, so no
  // object is dropped while something still hangs from it. The top object itself is not dropped.
  EXPECT_EQ(dropped, (std::vector<uint64_t>{second, grandchild, child}));
}

TEST_F(PlacedItemsTest, AttachedTreeStepRemovesWhatAskedAndStepsTheRest) {
  // below hangs from the object that asked to go, while kept hangs from top directly and carries a
  // fuse, whose timer shows whether it was stepped.
  const uint32_t top = Object(1, 2), gone = Object(2, 2), below = Object(3, 2), kept = Item(4, 26, 3);
  Call(slots::AttachChildPosition, {gone, top});
  Call(slots::AttachChildPosition, {below, gone});
  Call(slots::AttachChildPosition, {kept, top});
  WriteU32(Owner(gone) + 100, kObjectRemoveNextUpdate);
  WriteU8(Owner(gone) + 2, 0x04);
  WriteU8(kept + 1, kPositionFlagDrawn);
  Call(slots::StepAttachedTree, {top});
  // A single call covers the whole branch: below gets no removal of its own. The third argument is
  // the byte at offset 2 of the removed owner.
  ASSERT_EQ(log.Count("RemoveObject"), 1u);
  EXPECT_EQ(log.Calls("RemoveObject")[0].r[0], Owner(gone));
  EXPECT_EQ(log.Calls("RemoveObject")[0].r[1], 1u);
  EXPECT_EQ(log.Calls("RemoveObject")[0].r[2], 0x04u);
  // The drawn mark from the last frame is taken off the item that stays, and its fuse going from 3
  // to 2 proves that its own step ran.
  EXPECT_EQ(ReadU8(kept + 1) & kPositionFlagDrawn, 0);
  EXPECT_EQ(Timer(kept), 2);
}

TEST_F(PlacedItemsTest, PartCarriedObjectTakesItsMatricesFromTheFramePool) {
  const uint32_t top = Object(1, 2), hung = Object(2, 2, kObjectOnModelPart, 3);
  Call(slots::AttachChildPosition, {hung, top});
  const uint32_t model = ObjectAt(2) + 0x200, carrier = kFixture + 0x95000, part = kFixture + 0x96000;
  WriteU32(model + 24, 0xABC0);
  WriteU32(model + 28, 0xDEF0);
  WriteU32(Owner(hung) + 108, carrier);
  for (uint32_t i = 0; i < 16; ++i) {
    // i % 5 == 0 picks the diagonal of a 4 by 4 matrix, so the part is the identity and the
    // carrier's matrix, which starts 4 bytes into its record, scales by 2. Their product has 2 in
    // its first cell, as checked in the pool.
    WriteF32(part + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(carrier + 4 + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);
  }
  Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = part; });
  Call(slots::StepPartAttachedTree, {hung});
  EXPECT_NE(ReadU8(hung + 1) & kPositionFlagDrawn, 0);
  EXPECT_EQ(ReadU32(model + 12), kFramePool);
  // The pool moves on by three matrices of 64 bytes, matching the 3 given when the object was
  // made.
  EXPECT_EQ(pool_next, kFramePool + 3 * 64);
  EXPECT_FLOAT_EQ(ReadF32(kFramePool), 2.0f);
  ASSERT_EQ(log.Count("ModelRefreshSubtreeSelectors"), 1u);
  EXPECT_EQ(log.Calls("ModelRefreshSubtreeSelectors")[0].r[0], model);
  // A spent pool: undrawn, the earlier array kept, nothing written at 0.
  pool_spent = true;
  // When the pool has nothing left the object must lose its drawn flag, since its matrices were
  // not renewed. The selector refresh is skipped as well, so its count stays at 1.
  Call(slots::StepPartAttachedTree, {hung});
  EXPECT_EQ(ReadU8(hung + 1) & kPositionFlagDrawn, 0);
  EXPECT_EQ(ReadU32(model + 12), kFramePool);
  EXPECT_EQ(log.Count("ModelRefreshSubtreeSelectors"), 1u);
  EXPECT_EQ(ReadU32(0), 0u);
}

TEST_F(PlacedItemsTest, StateReleaseStepReleasesAtValueEight) {
  const uint32_t thing = Object(1, 2, kObjectLoose);
  const uint32_t m = Motion(thing, 0, 0);
  // Value 7 lies just below the release point: the sound is played but nothing is released yet.
  WriteU16(Owner(thing) + 154, 7);
  Call(slots::ObjectStateReleaseStep, {Owner(thing)});
  EXPECT_EQ(log.Count("DoorOpenedSound"), 1u);
  EXPECT_EQ(log.Count("ObjectReleaseStep"), 0u);
  WriteU16(Owner(thing) + 154, 8);
  Call(slots::ObjectStateReleaseStep, {Owner(thing)});
  ASSERT_EQ(log.Count("ObjectReleaseStep"), 1u);
  EXPECT_EQ(log.Calls("ObjectReleaseStep")[0].r[0], thing);
  // Release marks the motion record too: bit 0 of its first word is set, and the floats at 32 and
  // 36 become 1 and 0.
  EXPECT_EQ(ReadU32(m) & 1u, 1u);
  EXPECT_FLOAT_EQ(ReadF32(m + 32), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(m + 36), 0.0f);
  // Loose with no record: nothing marked, nothing written at 0.
  WriteU32(Owner(thing) + 108, 0);
  // The patterns sit where a null motion record would have its first word and its float at offset
  // 32. A write through address 0 would change one of them, while the release itself must still
  // happen.
  WriteU32(0, 0x5A5A5A5Au);
  WriteU32(32, 0x5A5A5A5Au);
  Call(slots::ObjectStateReleaseStep, {Owner(thing)});
  EXPECT_EQ(log.Count("ObjectReleaseStep"), 2u);
  EXPECT_EQ(ReadU32(0), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(32), 0x5A5A5A5Au);
}

}  // namespace
