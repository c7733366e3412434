/*
 * Checks three drawing helpers: the matrices of an object held in a hand, the pass that draws
 * effects of active things, and the colour blend. For a held object the routine goes from the
 * character's position record to the hand word, the object and its model, then fetches the holding
 * part's matrix, allocates the object's matrices and passes a frame to ModelTakePartMatrices. The
 * doubles replace those last three calls, so the tests see what was requested and in what form.
 * Bit 0x02 of the position record's second byte tells whether the object is drawn.
 */
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/held_objects_draw.h"
#include "support/guest_bench.h"
#include "effects/tracers.h"

namespace tb::test {
namespace {

constexpr uint32_t kHeldCharPos = 0x40E00000;
constexpr uint32_t kHeldChar = 0x40E00100;
constexpr uint32_t kHeldCharModel = 0x40E00800;
constexpr uint32_t kHeldPos = 0x40E01000;
constexpr uint32_t kHeldObject = 0x40E01100;
constexpr uint32_t kHeldModel = 0x40E01400;
constexpr uint32_t kHeldHeader = 0x40E01500;
constexpr uint32_t kHeldNode = 0x40E01600;
constexpr uint32_t kHeldPartMatrix = 0x40E02000;
constexpr uint32_t kHeldBlock = 0x40E03000;
constexpr uint32_t kHeldTurn = 0x820036D0;

class HeldObjectMatricesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kHeldCharPos + 8, kHeldChar);
    WriteU32(kHeldChar + 28, kHeldCharModel);
    WriteU32(kHeldChar + 352 + 4, kHeldPos);  // hand 1 holds the object
    WriteU8(kHeldPos, 1);
    WriteU32(kHeldPos + 8, kHeldObject);
    WriteU32(kHeldObject + 20, kHeldModel);
    WriteU32(kHeldModel + 8, kHeldHeader);
    WriteU32(kHeldModel + 28, kHeldNode);
    // Three matrices of 64 bytes each, so the allocation must ask for 192 bytes.
    WriteU16(kHeldHeader + 14, 3);
    WriteF32(kHeldTurn, 0.5f);
    // A uniform scale of 2 gives the same result on either side of a rotation. The 5 written to
    // word 12 below is what makes the multiplication order visible.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kHeldPartMatrix + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);
    WriteF32(kHeldPartMatrix + 48, 5.0f);
    part_ = &Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = kHeldPartMatrix; });
    alloc_ = &DoubleReturning(slots::CurrentPoolAlloc, kHeldBlock);
    // The frame and its parent matrix are copied during the call, because the routine need not
    // keep them intact after it returns.
    take_ = &Double(slots::ModelTakePartMatrices, [this](PPCContext& c, uint8_t*) {
      frame_.clear();
      for (uint32_t at = 0; at < 48; at += 4) frame_.push_back(ReadU32(c.r3.u32 + at));
      for (uint32_t i = 0; i < 16; ++i) parent_[i] = ReadF32(frame_[0] + 4 * i);
    });
  }
  CallRecorder* part_ = nullptr;
  CallRecorder* alloc_ = nullptr;
  CallRecorder* take_ = nullptr;
  std::vector<uint32_t> frame_;
  float parent_[16] = {};
};

TEST_F(HeldObjectMatricesTest, EmptyHandChangesNothing) {
  // Hand 0 is empty and the object sits in hand 1. The drawn bit is set beforehand to show that an
  // empty hand returns without clearing it.
  WriteU8(kHeldPos + 1, 0x02);
  Call(slots::HeldObjectMatrices, {kHeldCharPos, 0});
  EXPECT_EQ(ReadU8(kHeldPos + 1), 0x02);
  EXPECT_EQ(alloc_->count() + take_->count() + part_->count(), 0u);
}

TEST_F(HeldObjectMatricesTest, HiddenOrExcludedObjectIsNotDrawn) {
  // Each pass sets only one of the two bits, 0x800 at +100 or 0x00080000 at +12, so either must be
  // enough by itself.
  for (uint32_t bits : {0u, 1u}) {
    WriteU32(kHeldObject + 100, bits == 0 ? 0x800 : 0);
    WriteU32(kHeldObject + 12, bits == 1 ? 0x00080000 : 0);
    WriteU8(kHeldPos + 1, 0x03);
    Call(slots::HeldObjectMatrices, {kHeldCharPos, 1});
    // Only the drawn bit is cleared: 0x03 becomes 0x01.
    EXPECT_EQ(ReadU8(kHeldPos + 1), 0x01) << bits;
  }
  EXPECT_EQ(alloc_->count() + take_->count(), 0u);
}

TEST_F(HeldObjectMatricesTest, BuildsTheWalkFrameUnderTheHoldingPartTurnedForHandOne) {
  // The same object goes into hand 0 too, so the two passes differ only by hand.
  WriteU32(kHeldChar + 352, kHeldPos);
  for (uint32_t hand : {0u, 1u}) {
    WriteU8(kHeldPos + 1, 0x01);
    Call(slots::HeldObjectMatrices, {kHeldCharPos, hand});
    EXPECT_EQ(ReadU8(kHeldPos + 1), 0x03);
    EXPECT_EQ(part_->last().r[0], kHeldCharModel);
    EXPECT_EQ(part_->last().r[1], kHeldNode);
    EXPECT_EQ(alloc_->last().r[0], 3u * 64u);
    ASSERT_EQ(take_->count(), hand + 1);
    EXPECT_EQ(take_->last().r[1], kHeldModel);
    const std::vector<uint32_t> rest(frame_.begin() + 1, frame_.end());
    // Word 0, the parent matrix pointer, is checked separately because it depends on the hand;
    // word 4 is the allocated block.
    EXPECT_EQ(rest, (std::vector<uint32_t>{1, 3, 0, kHeldBlock, 0, 0, 0, 0, 0, 0, 0}));
    if (hand == 0) {
      EXPECT_EQ(frame_[0], kHeldPartMatrix);
      continue;
    }
    // Hand 1: the turn about Z, then the holding part: Rz(0.5) x part.
    EXPECT_NE(frame_[0], kHeldPartMatrix);
    const uint32_t rz = 0x40E04000, expect = 0x40E04100;
    Call(slots::MatrixRotationZ, {0, rz}, {0.5});
    Call(slots::MatrixMultiplyAlt, {kHeldPartMatrix, rz, expect});
    for (uint32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(parent_[i], ReadF32(expect + 4 * i)) << i;
    // With the turn applied first, the part's offset stays at 5. In the other order it would be
    // turned as well, giving about 5 * cos(0.5) = 4.39.
    EXPECT_FLOAT_EQ(parent_[48 / 4], 5.0f);
  }
}

class DrawActiveThingsPassTest : public GuestBench {};

// Drawing needs an owner and one of three cases: type 1 with kind 13, type 3, or type 6 for a
// player other than the current one. A kind of 13 on a type 2 record does not count.
TEST_F(DrawActiveThingsPassTest, DrawsCarriedEffectsButNotThoseOfTheViewingPlayer) {
  // Records walked from the tail through +40: type, kind, owner.
  struct Thing {
    uint8_t type, kind;
    bool owner;
    int32_t player;  // index FindPlayerIndexByObject gives
  };
  const Thing things[] = {
      {1, 13, true, -1}, {1, 5, true, -1}, {3, 0, true, -1}, {6, 0, true, 2},
      {6, 0, true, 1},   {6, 0, false, 3}, {2, 13, true, -1},
  };
  const uint32_t kFirst = 0x40E10000;
  const uint32_t n = sizeof(things) / sizeof(things[0]);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t r = kFirst + 0x100 * i, owner = 0x40E20000 + 0x1000 * i;
    WriteU8(r, things[i].type);
    WriteU32(r + 8, things[i].owner ? owner : 0);
    // Each record links to the one before it and the tail is the last, so the drawing order is the
    // reverse of the table.
    WriteU32(r + 40, i == 0 ? 0 : r - 0x100);
    WriteU8(owner + 3, things[i].kind);
    WriteU32(owner + 204, 0x40E30000 + i);
    // The player index is kept in the record itself so that the double can answer from the pointer
    // it is given.
    WriteU32(r + 16, uint32_t(things[i].player));
  }
  DoubleReturning(slots::ActiveListTail, kFirst + 0x100 * (n - 1));
  Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ReadU32(c.r3.u32 + 16); });
  // Player 1 is the viewer, which leaves out entry 4, while entry 3 with player 2 is drawn.
  DoubleReturning(slots::GetCurrentPlayerIndex, 1);
  std::vector<std::pair<uint32_t, uint32_t>> drawn;
  Double(slots::DrawTracer, [&](PPCContext& c, uint8_t*) { drawn.push_back({c.r3.u32, c.r4.u32}); });
  Call(slots::DrawActiveThingsPass);
  auto owner = [](uint32_t i) { return 0x40E20000 + 0x1000 * i; };
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {owner(3) + 384, 1}, {owner(3) + 428, 1},  // another player's body
      {owner(2) + 384, 1}, {owner(2) + 428, 1},  // a character
      {0x40E30000, 1},                            // the kind-13 object's block
  };
  EXPECT_EQ(drawn, expected);
}

class BlendColourTowardsTest : public GuestBench {};

// The result is from - floor((from - to) / 8). Going up, 0 to 9 gives floor(-9 / 8) = -2 and so 2,
// which means a rising byte always reaches its target. Going down, 17 to 10 gives floor(7 / 8) =
// 0, so a falling byte stops up to 7 above it.
TEST_F(BlendColourTowardsTest, MovesEachByteAnEighthRoundedDown) {
  struct Case {
    uint8_t from, to, result;
  };
  const Case cases[] = {
      {10, 11, 11}, {0, 255, 32}, {11, 10, 11}, {17, 10, 17}, {18, 10, 17},
      {255, 0, 224}, {100, 100, 100}, {0, 9, 2},
  };
  const uint32_t colour = 0x40E40000, target = 0x40E40010;
  // A colour is four bytes, so the eight cases make two calls of four independent bytes.
  for (size_t i = 0; i + 4 <= sizeof(cases) / sizeof(cases[0]); i += 4) {
    for (uint32_t b = 0; b < 4; ++b) {
      WriteU8(colour + b, cases[i + b].from);
      WriteU8(target + b, cases[i + b].to);
    }
    Call(slots::BlendColourTowards, {colour, target});
    for (uint32_t b = 0; b < 4; ++b)
      EXPECT_EQ(ReadU8(colour + b), cases[i + b].result) << int(cases[i + b].from) << " -> " << int(cases[i + b].to);
  }
}

}  // namespace
}  // namespace tb::test
