/*
 * Holds the C++ view of a hand's record to the byte offsets that the game's routines use. The
 * first two tests write raw values into the bench's memory through HandField and read them back
 * through the reference from Block, so both paths must reach the same bytes for hand 0 and hand 1.
 * The last test lets a game routine do the writing, and the view shows where its state and item
 * landed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "game_items/hand_block.h"
#include "game_items/items.h"
#include "held_items_fixture.h"

namespace {

using namespace tb::test::held_items;
using tb::hands::HandBlock;
namespace slots = tb::slots;

// The items' code and the hands' code read one record.
static_assert(std::is_same_v<tb::items::HandBlock, HandBlock>);

class HandBlockTest : public HeldItemsBench {
 protected:
  // Returned by reference over the bench's memory, not as a copy, so values written through
  // HandField show up in it.
  HandBlock& Block(uint32_t h) { return tb::hands::Hand(base(), kPlayer, h); }
};

// Each field written at the offset the game's routines use (the fixture
// spells them apart from the view) reads back through the view, with the
// sign its readers give it: words and the shot byte are signed, the other
// bytes and the object words are not.
TEST_F(HandBlockTest, FieldsSitAtTheRoutinesOffsetsWithTheirSigns) {
  // The expected value is 64 bits wide so that one type holds negative words and large unsigned
  // ones: raw 0x80001234 must read back as 2147488308, but 0xFFFFFFFF in a signed word as -1.
  // Among the bytes, 0xFD gives -3 in shot and 253 in flash.
  struct Case {
    const char* field;
    uint32_t offset;
    uint32_t bytes;  // 1 or 4
    uint32_t raw;
    int64_t expected;
    std::function<int64_t(const HandBlock&)> read;
  };
  const Case cases[] = {
      {"item", kItem, 4, 0xFFFFFFFF, -1, [](const HandBlock& b) { return int64_t(b.item); }},
      {"next_item", kNextItem, 4, 0xFFFFFFFE, -2, [](const HandBlock& b) { return int64_t(b.next_item); }},
      {"previous_item", 16, 4, 31, 31, [](const HandBlock& b) { return int64_t(b.previous_item); }},
      {"shot", kShot, 1, 0xFD, -3, [](const HandBlock& b) { return int64_t(b.shot); }},
      {"flash", 21, 1, 0xFD, 0xFD, [](const HandBlock& b) { return int64_t(b.flash); }},
      {"reload_pose", 23, 1, 0x80, 0x80, [](const HandBlock& b) { return int64_t(b.reload_pose); }},
      {"state", 44, 4, 13, 13, [](const HandBlock& b) { return int64_t(b.state); }},
      {"queued_state", kQueuedState, 4, 9, 9, [](const HandBlock& b) { return int64_t(b.queued_state); }},
      {"rounds", kRounds, 4, 0xFFFFFFFF, -1, [](const HandBlock& b) { return int64_t(b.rounds); }},
      {"target_item", kTargetItem, 4, 0xFFFFFFFF, -1, [](const HandBlock& b) { return int64_t(b.target_item); }},
      {"wait_flag", kWaitFlag, 4, 2, 2, [](const HandBlock& b) { return int64_t(b.wait_flag); }},
      {"pose_active", kPoseActive, 4, 1, 1, [](const HandBlock& b) { return int64_t(b.pose_active); }},
      {"draw_notice", kDrawNotice, 4, 1, 1, [](const HandBlock& b) { return int64_t(b.draw_notice); }},
      {"model_object", 552, 4, 0x80001234, 0x80001234, [](const HandBlock& b) { return int64_t(b.model_object); }},
      {"object_launched", 556, 4, 7, 7, [](const HandBlock& b) { return int64_t(b.object_launched); }},
      {"burst", 928, 4, 3, 3, [](const HandBlock& b) { return int64_t(b.burst); }},
  };
  for (uint32_t h : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "hand " << h << ", " << c.field);
      // Byte fields need a byte write: a 4-byte write at offset 21 would spill over the field at
      // 23.
      if (c.bytes == 1) WriteU8(HandField(h, c.offset), uint8_t(c.raw));
      else WriteU32(HandField(h, c.offset), c.raw);
      EXPECT_EQ(c.read(Block(h)), c.expected);
    }
  }
}

TEST_F(HandBlockTest, FloatsAndThePoseSitAtTheRoutinesOffsets) {
  struct Case {
    const char* field;
    uint32_t offset;
    std::function<float(const HandBlock&)> read;
  };
  const Case cases[] = {
      {"pose m[0][0]", kPose, [](const HandBlock& b) { return float(b.pose.m[0][0]); }},
      {"lowered offset x", 180, [](const HandBlock& b) { return float(b.pose.m[3][0]); }},
      {"lowered offset z", 188, [](const HandBlock& b) { return float(b.pose.m[3][2]); }},
      {"bob", kBob, [](const HandBlock& b) { return float(b.bob); }},
      {"rest_x", 464, [](const HandBlock& b) { return float(b.rest_x); }},
      {"fire_accumulator", 536, [](const HandBlock& b) { return float(b.fire_accumulator); }},
      {"raise", kRaise, [](const HandBlock& b) { return float(b.raise); }},
      {"cycle", kCycle, [](const HandBlock& b) { return float(b.cycle); }},
      {"muzzle x", 752, [](const HandBlock& b) { return float(b.muzzle[0]); }},
  };
  // Each write gets a fresh value, 1.5 up to 18.5 over the 18 writes, so a leftover from an
  // earlier write can't pass for the right one. These halves are exact in a float, which lets the
  // check use equality.
  float value = 1.5f;
  for (uint32_t h : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "hand " << h << ", " << c.field);
      WriteF32(HandField(h, c.offset), value);
      EXPECT_EQ(c.read(Block(h)), value);
      value += 1.0f;
    }
  }
}

// The items' action request queues its state where the hands' state machine
// takes it over when idle (+48), beside the state it runs (+44).
TEST_F(HandBlockTest, ItemsQueueTheStateTheHandsTakeOver) {
  // A nonzero running state shows that the request only queues: item 17 on hand 1 gives queued
  // state 5 and target 17, while the state stays 2.
  WriteU32(HandField(1, 44), 2);
  Call(slots::HandStartAction, {1, 17});
  EXPECT_EQ(int32_t(Block(1).queued_state), 5);
  EXPECT_EQ(int32_t(Block(1).target_item), 17);
  EXPECT_EQ(int32_t(Block(1).state), 2);
  EXPECT_EQ(int32_t(Block(0).queued_state), 0);
}

}  // namespace
