/*
 * Runs the real PlayerViewsPrePass over a hand-built list of position records and checks which
 * ones it updates, draws or leaves alone. Thing() links records in guest memory, and the bench's
 * ActiveListTail stub hands the newest one to the walk; a record's kind decides how it is treated.
 * values_ and bodies_ feed the stubs and are filled before Pass(), while held_still_ and
 * body_flagged_ collect flags as the update stubs see them.
 */
#include <gtest/gtest.h>

#include <map>

#include "player_control/body_frame.h"
#include "players/present_players.h"
#include "render_bench.h"

namespace {

using tb::test::NameList;

constexpr uint32_t kThings = 0x82D00000;  // position records, 0x100 apart
constexpr uint32_t kOwners = 0x82D80000;  // owner records, 0x400 apart
constexpr uint32_t kModel = 0x82DF0000;

class PrePassTest : public tb::test::RenderBench {
 protected:
  void SetUp() override {
    RenderBench::SetUp();
    // The base SetUp() has put a stub on this routine; removing it lets the real one run. The
    // order matters, since the base call would put the stub back.
    rex::ClearDouble(tb::slots::PlayerViewsPrePass);
    // Looks the record's address up in values_. The map's operator[] yields 0 for a record that
    // has no entry.
    Stub(tb::slots::PlacedObjectFadeLevel.guest_address(), "ThingPrePassValue",
         [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = values_[c.r3.u32]; });
    Stub(tb::slots::FindPlayerIndexByObject.guest_address(), "FindPlayerIndexByObject",
         [this](tb::PPCContext& c, uint8_t*) {
           auto it = bodies_.find(c.r3.u32);
           // A record that is in no entry of bodies_ gets -1 as a 32-bit value, meaning that it is
           // no player's body.
           c.r3.u64 = it == bodies_.end() ? uint32_t(-1) : it->second;
         });
    // The update sees the object held still; the body update sees its flag.
    Stub(tb::slots::UpdateActiveObject.guest_address(), "UpdateActiveObject",
         [this](tb::PPCContext& c, uint8_t*) {
           // The flag is sampled during the call because it is gone again when the pass returns;
           // afterwards the owner's word reads as it did before.
           held_still_.push_back(ReadU32(ReadU32(c.r3.u32 + 8) + 12) & 0x04000000);
         });
    Stub(tb::slots::PlayerBodyFrameUpdate.guest_address(), "PlayerBodyFrameUpdate",
         [this](tb::PPCContext& c, uint8_t*) {
           body_flagged_.push_back(ReadU32(ReadU32(c.r3.u32 + 8) + 20) & 0x00800000);
         });
    Install();
  }

  // Adds a position record at the head side of the list; the walk starts
  // at the tail and follows +40.
  uint32_t Thing(uint8_t kind, bool with_owner = true) {
    // Record n and owner n share an index: the second record is at 0x82D00100 and its owner at
    // 0x82D80400.
    const uint32_t t = kThings + 0x100 * count_, o = kOwners + 0x400 * count_;
    ++count_;
    WriteU8(t + tb::kThingKind, kind);
    // 0x77 is a marker. A record that still holds it after the pass was not written to.
    WriteU8(t + tb::kThingPrePassByte, 0x77);
    WriteU32(t + tb::kThingOwner, with_owner ? o : 0);
    // The new record links to the former tail and becomes the tail itself, so the walk meets
    // records in the reverse order of the Thing() calls. The first one added carries link 0.
    WriteU32(t + tb::kThingLink, tail_);
    tail_ = t;
    return t;
  }
  // Works from the record's position alone, so it gives an address even for a record whose owner
  // word is 0.
  static uint32_t Owner(uint32_t t) { return kOwners + 0x400 * ((t - kThings) / 0x100); }

  // Only the call record is cleared here; held_still_ and body_flagged_ keep growing when one test
  // runs several passes.
  void Pass() {
    events_.clear();
    ASSERT_FALSE(Call(tb::slots::PlayerViewsPrePass).stopped);
  }

  std::map<uint32_t, uint32_t> values_, bodies_;
  std::vector<uint32_t> held_still_, body_flagged_;
  uint32_t count_ = 0;
};

TEST_F(PrePassTest, NoPlayerStillSwitchesTheStencilAndResolves) {
  Thing(1);
  Pass();
  // The list holds a record, yet the tail is not even asked for when there are no players.
  EXPECT_EQ(Names(), (NameList{"CountPlayers", "SetPrePassStencil", "ResolvePrePassTargets"}));
}

TEST_F(PrePassTest, ObjectsAreUpdatedHeldStillAndDrawnUnlessLeftOut) {
  players_ = 1;
  const uint32_t drawn = Thing(2), left_out = Thing(4);
  values_[drawn] = 0x1C5;  // the low byte is kept
  // 255 marks a record to leave out: the byte is still stored in it, but it is neither updated nor
  // drawn.
  values_[left_out] = 255;
  WriteU32(Owner(drawn) + 12, 0x11);
  Pass();
  EXPECT_EQ(ReadU8(drawn + 76), 0xC5);
  EXPECT_EQ(ReadU8(left_out + 76), 255);
  ASSERT_EQ(held_still_, std::vector<uint32_t>{0x04000000});
  EXPECT_EQ(ReadU32(Owner(drawn) + 12), 0x11u);
  const auto updates = Calls("UpdateActiveObject");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].u(3), drawn);
  const auto draws = Calls("DrawModelNodePass");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].u(3), drawn);
  EXPECT_EQ(draws[0].u(4), 0u);
  EXPECT_EQ(draws[0].u(5), 1u);
  // The walk starts at the tail: the record added last comes first.
  EXPECT_EQ(Calls("ThingPrePassValue")[0].u(3), left_out);
}

TEST_F(PrePassTest, BodiesOfOthersAreDrawnAndTheViewersOwnIsNot) {
  const uint32_t viewer_body = Thing(6), other_body = Thing(6);
  const uint32_t flagged_char = Thing(3), plain_char = Thing(3), hidden_char = Thing(3);
  const uint32_t no_owner = Thing(3, false), left_out = Thing(6);
  // For kinds 3 and 6 the byte comes from the owner at +12, not from the value stub. The 9 is
  // copied to the record at +76 and also reaches the draw calls as an argument.
  for (uint32_t t : {viewer_body, other_body, flagged_char, plain_char, hidden_char, left_out})
    WriteU8(Owner(t) + 12, 9);
  WriteU8(Owner(left_out) + 12, 255);
  // 2 is the draw bit at +1. flagged_char has it beforehand and is drawn; plain_char lacks it, so
  // it gets its byte but no draw.
  WriteU8(flagged_char + 1, 2);
  WriteU32(Owner(hidden_char) + 20, 0x20000000);
  // The attached model is reached in three steps: owner +472, then +8, then +20, which holds
  // kModel.
  WriteU32(Owner(other_body) + 472, 0x82DE0000);
  WriteU32(0x82DE0000 + 8, 0x82DE0100);
  WriteU32(0x82DE0100 + 20, kModel);
  // The default order table puts player 0 in the first view, so body 0 is the viewer's own and
  // body 1 is somebody else's.
  bodies_[viewer_body] = 0;
  bodies_[other_body] = 1;
  players_ = 1;  // player 0 views
  Pass();

  for (uint32_t t : {viewer_body, other_body, flagged_char, plain_char, hidden_char})
    EXPECT_EQ(ReadU8(t + 76), 9);
  EXPECT_EQ(ReadU8(left_out + 76), 255);
  // With owner word 0 there is nowhere to take the byte from, and the marker stays.
  EXPECT_EQ(ReadU8(no_owner + 76), 0x77);
  // Only another player's body gets the draw bit and the framed update.
  EXPECT_EQ(ReadU8(other_body + 1), 2);
  EXPECT_EQ(ReadU8(viewer_body + 1), 0);
  EXPECT_EQ(ReadU8(plain_char + 1), 0);
  const auto updates = Calls("PlayerBodyFrameUpdate");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].u(3), other_body);
  EXPECT_EQ(body_flagged_, std::vector<uint32_t>{0x00800000});
  // The flag the update stub saw, 0x00800000, is cleared again once the update is done.
  EXPECT_EQ(ReadU32(Owner(other_body) + 20), 0u);

  const auto instances = Calls("DrawModelInstancePasses");
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0].u(3), flagged_char);  // walked from the tail
  EXPECT_EQ(instances[1].u(3), other_body);
  const uint32_t args[] = {0, 9, 1, 0, 0};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(instances[1].u(4 + i), args[i]);
  const auto attached = Calls("DrawModelDefault");
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].u(3), kModel);
  EXPECT_EQ(attached[0].u(4), 0u);
  EXPECT_EQ(attached[0].u(5), 9u);
  EXPECT_EQ(attached[0].u(6), 0u);
}

TEST_F(PrePassTest, OtherKindsKeepTheirByteAndEachViewWalksTheList) {
  for (uint8_t kind : {0, 5, 7, 8, 200}) Thing(kind);
  const uint32_t object = Thing(1);
  values_[object] = 3;
  players_ = 2;
  order_ = {1, 0, 2, 3};
  view_switch_ = 0;
  Pass();
  // The five records of other kinds were added first, so they occupy indexes 0 to 4.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadU8(kThings + 0x100 * i + 76), 0x77);
  EXPECT_EQ(Count("DrawModelNodePass"), 2u);  // once per view
  EXPECT_EQ(Count("PlayerViewSetupPass"), 0u);
  const auto origins = Calls("ViewportSetOrigin");
  // order_ starts with 1, so the first view uses player 1's viewport at X 161 and the second
  // player 0's at X 0.
  EXPECT_EQ(origins[0].u(3), 161u);
  EXPECT_EQ(origins[1].u(3), 0u);

  // With 2 instead of 0 the setup pass runs, after the viewport is applied and before the list
  // walk begins.
  view_switch_ = 2;
  Pass();
  EXPECT_EQ(Between("ApplyViewportAndProjection", "ActiveListTail"),
            (NameList{"ReadViewFrameSwitch", "PlayerViewSetupPass"}));
  EXPECT_EQ(Names().back(), "ResolvePrePassTargets");
}

}  // namespace
