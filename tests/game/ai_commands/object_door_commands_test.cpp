/*
 * Runs the AI commands for tagged objects and doors: tests on placed objects, one-shot bits,
 * damage, handing items over, letting go and moves to pads. The fixture lays out object records at
 * a fixed stride, with the position record inside the same block; a placed object points to it at
 * +16, and it points back at +8. Conditions are checked through Jumps and actions through Steps,
 * mostly with doubled callees. Within a test, counts and fields carry over from one part to the
 * next, so the order of the parts matters.
 */
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "command_bench.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_items/hands.h"
#include "players/item_lists.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"

namespace tb::test {
namespace {

// Tagged objects 1..7 at fixed records, each with a position record of type 2
// (tags 4 and 5 have none and none at all).
class ObjectDoorCommandsTest : public AiCommandBench {
 protected:
  static constexpr uint32_t kTagged = 0x32580000;
  // Blocks are 0x400 bytes long, so tag 1 is at 0x32580400. The function is static because the
  // TaggedObject double calls it from a lambda without a capture.
  static uint32_t Object(uint32_t tag) { return kTagged + 0x400 * tag; }
  static uint32_t ObjectPosition(uint32_t tag) { return Object(tag) + 0x200; }

  void SetUp() override {
    AiCommandBench::SetUp();
    WriteF32(kConstA80, 0);
    for (uint32_t tag = 1; tag <= 7; ++tag) {
      if (tag == 4) continue;
      if (tag != 5) WriteU32(Object(tag) + 16, ObjectPosition(tag));
      WriteU8(ObjectPosition(tag), 2);
      WriteU32(ObjectPosition(tag) + 8, Object(tag));
    }
    Double(slots::TaggedObject, [](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 >= 1 && c.r3.u32 <= 7 && c.r3.u32 != 4 ? Object(c.r3.u32) : 0;
    });
  }
};

TEST_F(ObjectDoorCommandsTest, TheKind8TestFindsAnObjectOfTheCodeInTheWorld) {
  // Tag 6's record as a kind-8 object of code 44 on the active list.
  WriteU8(ObjectPosition(6), kThingModelObject);
  WriteU8(Object(6) + 128, 44);
  WriteU32(ObjectPosition(6) + 40, 0);
  // With +40 at zero and the tail word on it, tag 6 is the whole active list. Its record type and
  // the code at +128 then decide the match.
  WriteU32(kActiveTailWord, ObjectPosition(6));
  EXPECT_TRUE(Jumps(0x57, {B(44), B(9)}));
  EXPECT_FALSE(Jumps(0x57, {B(43), B(9)}));
  WriteU32(Object(6) + 100, 0x80);  // in flight
  // The code still matches; bit 0x80 at +100 alone takes the object out of the search.
  EXPECT_FALSE(Jumps(0x57, {B(44), B(9)}));
}

TEST_F(ObjectDoorCommandsTest, TestsOfPlacedObjects) {
  EXPECT_TRUE(Jumps(0x5A, {B(1), B(9)}));
  EXPECT_FALSE(Jumps(0x5A, {B(4), B(9)}));  // no such tag
  EXPECT_FALSE(Jumps(0x5A, {B(5), B(9)}));  // not placed
  uint64_t answer = 1;
  CallRecorder& carried = Double(slots::PlayerListHasValue, Answer(answer));
  CallRecorder& state = Double(slots::ObjectStateTest, Answer(answer));
  CallRecorder& value = Double(slots::FindKind8ObjectInWorld, Answer(answer));
  // The three tests hand on different things: 0x56 the position record, 0x5B the object record and
  // 0x57 the code operand itself.
  EXPECT_TRUE(Jumps(0x56, {B(1), B(9)}));
  EXPECT_EQ(carried.last().r[0], ObjectPosition(1));
  EXPECT_TRUE(Jumps(0x5B, {B(2), B(9)}));
  EXPECT_EQ(state.last().r[0], Object(2));
  EXPECT_TRUE(Jumps(0x57, {B(44), B(9)}));
  EXPECT_EQ(value.last().r[0], 44u);
  EXPECT_FALSE(Jumps(0x56, {B(5), B(9)}));
  EXPECT_FALSE(Jumps(0x5B, {B(5), B(9)}));
  // Two calls for four commands: tag 5 has no position record, so its tests fail without asking,
  // although the doubles would have answered 1.
  EXPECT_EQ(carried.count() + state.count(), 2u);
  answer = 0;
  EXPECT_FALSE(Jumps(0x56, {B(1), B(9)}));
  EXPECT_FALSE(Jumps(0x57, {B(1), B(9)}));
  // 0x59: either hand of the current player.
  Double(slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? 17 : 3; });
  EXPECT_TRUE(Jumps(0x59, {B(17), B(9)}));
  EXPECT_TRUE(Jumps(0x59, {B(3), B(9)}));
  EXPECT_FALSE(Jumps(0x59, {B(4), B(9)}));
  // 0x58: a child of type 4 carrying the item code, through the sibling links.
  const uint32_t child_a = 0x32590000, child_b = 0x32590100, owner_b = 0x32590200;
  WriteU32(ObjectPosition(1) + 36, child_a);
  WriteU8(child_a, 1);
  WriteU32(child_a + 40, child_b);
  WriteU8(child_b, 4);
  WriteU32(child_b + 8, owner_b);
  WriteU8(owner_b + 128, 0xFE);
  // The walk starts at the first child (+36), passes child_a because of its type 1 and follows +40
  // to child_b, whose owner holds 0xFE. 0x7E differs in the top bit alone, so the whole byte is
  // compared.
  EXPECT_TRUE(Jumps(0x58, {B(0xFE), B(1), B(9)}));
  EXPECT_FALSE(Jumps(0x58, {B(0x7E), B(1), B(9)}));
  EXPECT_FALSE(Jumps(0x58, {B(0xFE), B(2), B(9)}));  // no children
}

TEST_F(ObjectDoorCommandsTest, OneShotBitsDoorsAndObjectWords) {
  WriteU32(Object(1) + 100, 0x4001);
  // The test clears the bit it finds: 0x4001 becomes 1 and a second look fails. 0x5D does the same
  // with bit 0x40 of the byte at +2.
  EXPECT_TRUE(Jumps(0x5C, {B(1), B(9)}));
  EXPECT_EQ(ReadU32(Object(1) + 100), 1u);
  EXPECT_FALSE(Jumps(0x5C, {B(1), B(9)}));
  WriteU8(Object(2) + 2, 0x41);
  EXPECT_TRUE(Jumps(0x5D, {B(2), B(9)}));
  EXPECT_EQ(ReadU8(Object(2) + 2), 1u);
  EXPECT_FALSE(Jumps(0x5D, {B(2), B(9)}));
  // Door states: mask bit 0 closed, 1 opening (+180 above zero), 2 state 2, 3 states 1 and 3.
  WriteU8(Object(3) + 3, 1);
  struct DoorCase {
    int8_t state;
    float opening;
    uint8_t bit;
  };
  const DoorCase doors[] = {{0, 0, 0}, {0, 0.5f, 1}, {2, 0, 2}, {1, 0, 3}, {3, 0.5f, 3}};
  for (const DoorCase& d : doors) {
    SCOPED_TRACE(d.state);
    WriteU8(Object(3) + 188, static_cast<uint8_t>(d.state));
    WriteF32(Object(3) + 180, d.opening);
    // A row must answer to its own bit and to no other. State 0 with opening 0.5 jumps for mask
    // 0x02 and not for 0x0D, while state 0 with opening 0 answers to 0x01.
    EXPECT_TRUE(Jumps(0x68, {B(3), B(1u << d.bit), B(9)}));
    EXPECT_FALSE(Jumps(0x68, {B(3), B(0x0F & ~(1u << d.bit)), B(9)}));
    EXPECT_TRUE(Jumps(0x68, {B(3), B(0x0F), B(9)}));
  }
  WriteU8(Object(3) + 188, 4);
  EXPECT_FALSE(Jumps(0x68, {B(3), B(0xFF), B(9)}));
  EXPECT_FALSE(Jumps(0x68, {B(2), B(0xFF), B(9)}));  // not a door
  EXPECT_FALSE(Jumps(0x69, {B(3), B(9)}));
  WriteU32(Object(3) + 100, 0x200);
  EXPECT_TRUE(Jumps(0x69, {B(3), B(9)}));
  WriteU32(Object(2) + 100, 0x200);
  // Object 2 has the same bit set, but its kind byte at +3 is not a door's.
  EXPECT_FALSE(Jumps(0x69, {B(2), B(9)}));
  // Words of objects whose position type is 2.
  Steps(AiList().Cmd(0x6A, {B(6), B(0x81)}).Cmd(0x6B, {B(6), B(0x01)}).Cmd(0x6A, {B(5), B(0xFF)}).Yield().End());
  // 0x6A sets bits and 0x6B clears them: 0x81 without 0x01 leaves 0x80.
  EXPECT_EQ(ReadU32(Object(6) + 156), 0x80u);
  EXPECT_TRUE(Jumps(0x6C, {B(6), B(0x80), B(9)}));
  // All bits of the operand must be set in the word; 0x80 has one of the two in 0x81, which is not
  // enough.
  EXPECT_FALSE(Jumps(0x6C, {B(6), B(0x81), B(9)}));
  WriteU8(ObjectPosition(6), 1);
  EXPECT_FALSE(Jumps(0x6C, {B(6), B(0x80), B(9)}));
  Steps(AiList().Cmd(0x6A, {B(6), B(0x01)}).Yield().End());
  EXPECT_EQ(ReadU32(Object(6) + 156), 0x80u);
}

TEST_F(ObjectDoorCommandsTest, RequestsDamageAndHandingOver) {
  CallRecorder& net = Double(slots::ObjectStateRequestNet);
  CallRecorder& collect = Double(slots::ObjectCollectStep);
  CallRecorder& request = Double(slots::ObjectStateRequestAi);
  // The position type picks what 0x5E does: type 2 goes to the net request, type 4 to the collect
  // step with the position record, and type 3 to neither.
  WriteU8(ObjectPosition(2), 4);
  WriteU8(ObjectPosition(3), 3);
  Steps(AiList().Cmd(0x5E, {B(1)}).Cmd(0x5E, {B(2)}).Cmd(0x5E, {B(3)}).Cmd(0x66, {B(1)}).Cmd(0x67, {B(1)})
            .Cmd(0x66, {B(2)}).Cmd(0x66, {B(5)}).Yield().End());
  EXPECT_EQ(net.count(), 1u);
  EXPECT_EQ(collect.last().r[0], ObjectPosition(2));
  EXPECT_EQ(collect.count(), 1u);
  // 0x66 asks for 1 and 0x67 for 2, both on tag 1. Tag 2, now of type 4, and the unplaced tag 5
  // make no request.
  ASSERT_EQ(request.count(), 2u);
  EXPECT_EQ(request.calls[0].r[1], 1u);
  EXPECT_EQ(request.calls[1].r[1], 2u);
  // 0x5F: (high - low + margin) x scale, unless destroyed.
  WriteF32(kDamageMargin, 1);
  WriteF32(kAiDamageScale, 2);
  WriteF32(Object(1) + 112, 3);
  WriteF32(Object(1) + 116, 7);
  uint64_t destroyed = 0;
  Double(slots::ObjectDestroyedTest, Answer(destroyed));
  CallRecorder& damage = Double(slots::DamageObject);
  Steps(AiList().Cmd(0x5F, {B(1)}).Yield().End());
  ASSERT_EQ(damage.count(), 1u);
  // High 7, low 3, margin 1 and scale 2 give (7 - 3 + 1) x 2 = 10.
  EXPECT_EQ(damage.last().f[0], 10.0);
  EXPECT_EQ(damage.last().r[2], Object(1) + 88);
  EXPECT_EQ(damage.last().r[3], 29u);
  EXPECT_EQ(static_cast<int32_t>(damage.last().r[4]), -1);
  destroyed = 1;
  Steps(AiList().Cmd(0x5F, {B(1)}).Yield().End());
  EXPECT_EQ(damage.count(), 1u);
  // 0x63: the player takes it, then it leaves play in the way it was taken.
  Double(slots::GiveObjectToPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
  CallRecorder& deactivate = Double(slots::DeactivatePosition);
  Steps(AiList().Cmd(0x63, {B(2)}).Cmd(0x63, {B(5)}).Yield().End());
  ASSERT_EQ(deactivate.count(), 1u);
  EXPECT_EQ(deactivate.last().r[0], ObjectPosition(2));
  EXPECT_EQ(deactivate.last().r[1], 4u);
  // 0x64: a held object leaves its holder first; a loose one leaves the world's list.
  CallRecorder& detach = Double(slots::DetachPositionFromParent);
  CallRecorder& rooms = Double(slots::UpdatePositionRooms);
  Double(slots::ActiveListRemove);
  Double(slots::ClearPositionFlag4);
  CallRecorder& attach = Double(slots::AttachChildPosition);
  uint64_t took = 1;
  CallRecorder& ai_step = Double(slots::PutObjectInCharacterHand, Answer(took));
  // Object 1 hangs on a character's position and is detached; object 2 has no parent and goes
  // through the room update instead. The character must be found before anything is taken loose,
  // or the command for number 77 would raise the detach count to 2.
  WriteU32(ObjectPosition(1) + 32, Position(3));
  Steps(AiList().Cmd(0x64, {B(1), B(2)}).Cmd(0x64, {B(2), B(2)}).Cmd(0x64, {B(1), B(77)}).Yield().End());
  EXPECT_EQ(detach.count(), 1u);
  EXPECT_EQ(rooms.count(), 1u);
  ASSERT_EQ(attach.count(), 2u);
  EXPECT_EQ(attach.calls[0].r[0], ObjectPosition(1));
  EXPECT_EQ(attach.calls[0].r[1], Position(1));
  WriteU8(Object(7) + 3, 8);  // kind 8 may take the character itself
  Steps(AiList().Cmd(0x64, {B(7), B(2)}).Yield().End());
  EXPECT_EQ(ai_step.last().r[1], Slot(1));
  // The hand routine answered 1, so the command does not attach the object as a child itself.
  EXPECT_EQ(attach.count(), 2u);
}

TEST_F(ObjectDoorCommandsTest, AnItemGivenToACharacterGoesToItsFreeHand) {
  Double(slots::UpdatePositionRooms);
  Double(slots::ActiveListRemove);
  Double(slots::ClearPositionFlag4);
  CallRecorder& attach = Double(slots::AttachChildPosition);
  constexpr uint32_t kCarrier = 0x325B0000, kCarrierHeader = 0x325B0100, kNodes = 0x325B0200, kHandNode = 0x325B0300;
  // The hand node is reached from the model: its header at +8, the node table at +8 of that, then
  // entry 3.
  WriteU32(kCarrier + 8, kCarrierHeader);
  WriteU32(kCarrierHeader + 8, kNodes);
  WriteU32(kNodes + 4 * 3, kHandNode);
  Chr(1).model = kCarrier;
  Chr(1).held[0] = 0;
  for (uint32_t tag : {3u, 7u}) {
    WriteU8(Object(tag) + 3, 8);
    WriteU32(Object(tag) + 8, 0);
    WriteU32(Object(tag) + 20, Object(tag) + 0x300);
  }
  // The real hand-over: the free hand takes the item and its model hangs on the hand node.
  Steps(AiList().Cmd(0x64, {B(7), B(2)}).Yield().End());
  EXPECT_EQ(Chr(1).held[0].get(), ObjectPosition(7));
  EXPECT_EQ(ReadU32(Object(7) + 0x300 + 24), kCarrier);
  EXPECT_EQ(ReadU32(Object(7) + 0x300 + 28), kHandNode);
  ASSERT_EQ(attach.count(), 1u);
  // With that hand taken the command hangs the next item on the character itself.
  Steps(AiList().Cmd(0x64, {B(3), B(2)}).Yield().End());
  EXPECT_EQ(Chr(1).held[0].get(), ObjectPosition(7));
  // Still 0: the second item became a child of the character without its model being hung on a
  // node.
  EXPECT_EQ(ReadU32(Object(3) + 0x300 + 24), 0u);
  ASSERT_EQ(attach.count(), 2u);
  EXPECT_EQ(attach.last().r[0], ObjectPosition(3));
  EXPECT_EQ(attach.last().r[1], Chr(1).position.get());
}

TEST_F(ObjectDoorCommandsTest, LettingGoAndMovesToPads) {
  CallRecorder& release = Double(slots::ReleaseAttachedObject);
  // 0x60: only from a character's hold.
  WriteU32(ObjectPosition(1) + 32, Position(2));
  // Object 2 hangs on another object and not on a character, so 0x60 leaves it alone.
  WriteU32(ObjectPosition(2) + 32, ObjectPosition(3));
  Steps(AiList().Cmd(0x60, {B(1)}).Cmd(0x60, {B(2)}).Yield().End());
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[1], 2u);
  EXPECT_EQ(Chr(2).flags18.get() & 1, 1);
  // 0x62: both hands.
  Chr(1).held[0] = 0x325A0000;
  Chr(1).held[1] = 0x325A0100;
  Steps(AiList().Cmd(0x62, {B(2)}).Cmd(0x62, {B(3)}).Yield().End());
  // One release from 0x60 above plus the two objects character 2 held, which is why the calls
  // below are read from index 1.
  ASSERT_EQ(release.count(), 3u);
  EXPECT_EQ(release.calls[1].r[0], 0x325A0000u);
  EXPECT_EQ(release.calls[2].r[0], 0x325A0100u);
  EXPECT_EQ(Chr(1).flags18.get() & 1, 1);
  EXPECT_EQ(Chr(2).flags18.get() & 1, 1);
  CallRecorder& drop = Double(slots::CharacterDropAttachedObjects);
  // Without a position the character gets no call from 0x61, and neither does number 77, so one
  // call remains.
  Chr(3).position = 0;
  Steps(AiList().Cmd(0x61, {B(2)}).Cmd(0x61, {B(4)}).Cmd(0x61, {B(77)}).Yield().End());
  ASSERT_EQ(drop.count(), 1u);
  EXPECT_EQ(drop.last().r[0], Slot(1));
  // 0x65: a matrix looking along the pad's negated vector, scaled by the instance.
  const uint32_t pad = Pad(10003, 1, 2, 3, 6);
  WriteF32(pad + 24, 0.5f);
  WriteF32(pad + 32, -1);
  WriteF32(pad + 16, 1);
  const uint32_t instance = 0x325B0000;
  WriteU32(Object(1) + 20, instance);
  WriteF32(instance + 20, 3);
  CallRecorder& look = Double(slots::MatrixLookAtAlt);
  CallRecorder& scale = Double(slots::MatrixScale3x3);
  if (ReadU32(Object(1) + 16) == 0) WriteU32(Object(1) + 16, 0x325B1000);
  const uint32_t position = ReadU32(Object(1) + 16);
  Double(slots::PositionLightColour);
  CallRecorder& place = Double(slots::PlaceObject);
  Steps(AiList().Cmd(0x65, {B(1), W(10003)}).Cmd(0x65, {B(5), W(10003)}).Yield().End());
  ASSERT_EQ(look.count(), 1u);
  EXPECT_EQ(look.last().f[0], 0.0);
  // The pad's 0.5 at +24 arrives negated, with the origin as the starting point. The matrix
  // routines are doubled, so the arguments are checked here and not a computed matrix.
  EXPECT_EQ(look.last().f[3], -0.5);
  EXPECT_EQ(scale.last().f[0], 3.0);
  EXPECT_EQ(scale.last().r[1], look.last().r[0]);  // the matrix is the second argument
  // The object stands at the pad, on the pad's floor triangle.
  for (uint32_t k = 0; k < 3; ++k) {
    // The place is kept twice, at +88 in the object and at +12 in its position record, and the
    // move has to update both.
    EXPECT_FLOAT_EQ(ReadF32(Object(1) + 88 + 4 * k), ReadF32(pad + 4 * k));
    EXPECT_FLOAT_EQ(ReadF32(position + 12 + 4 * k), ReadF32(pad + 4 * k));
  }
  EXPECT_EQ(ReadU32(position + 24), Triangle(6));
  EXPECT_EQ(place.last().r[0], Object(1));
}

}  // namespace
}  // namespace tb::test
