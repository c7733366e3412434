/*
 * Exercises a set of small routines on stage objects: searching the active list and its children,
 * flagging a held object, starting a motion record, judging and turning doors, waiting on an
 * interlock, and reading or changing an object through its position. The fixture builds each
 * object as a pair, a position record and an object that point to each other, and some routines
 * take the one while others take the other. Doors also need a bound pad, whose axes give the plane
 * that tells their two sides apart. Pair, pad and links must be in guest memory before a routine
 * is called, as it finds its way by following those addresses.
 */
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectRoutinesTest : public WorldBench {
 protected:
  static constexpr uint32_t kObjects = kFixture + 0x30000;  // 0x400 apart
  static constexpr uint32_t kPads = kFixture + 0x50000;
  static constexpr uint32_t kLinks = kFixture + 0x51000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(kSetupBoundPadsWord, kPads);
    WriteF32(0x82000A84, 0.5f);  // interlock threshold
  }
  // Returns the position record and not the object, which Owner gives. The index picks both the
  // record and the 0x400 byte slot, so using an index again writes over the earlier pair.
  uint32_t Object(int index, uint8_t type = kThingModelObject, uint8_t code = 0, uint32_t state = 0) {
    const uint32_t object = kObjects + 0x400u * index;
    const uint32_t p = PutPosition(base(), index, {type, object});
    PutObject(base(), object, {8, p, 0, 0, 0, state});
    WriteU8(object + 128, code);
    return p;
  }
  uint32_t Owner(uint32_t p) const { return ReadU32(p + 8); }
  // A door on bound pad 1: at the origin, up +y, look +z, so its front is +x.
  uint32_t Door(int index, uint32_t flags = 0x08000000) {
    const uint32_t p = Object(index, kThingDoor);
    const uint32_t door = Owner(p);
    WriteU16(door + 6, 1);
    WriteU32(door + 8, flags);
    // Pad records are 68 bytes apart, so this is pad 1, the one the door names at +6. Up (0, 1, 0)
    // crossed with look (0, 0, 1) gives the front, (1, 0, 0).
    WriteF32(kPads + 68 + 16, 1.0f);
    WriteF32(kPads + 68 + 32, 1.0f);
    // A zero link means the door stands alone; a test that wants a ring writes the links
    // afterwards.
    WriteU32(door + 200, 0);
    return door;
  }
  // Uses record 90 each time, so a new call moves the same thing and an address from an earlier
  // call sees the new place.
  uint32_t ThingAt(float x) { return PutPosition(base(), 90, {kThingCharacter, 0, x, 0, 0}); }
};

TEST_F(ObjectRoutinesTest, AKind8ObjectIsFoundInTheWorldUnlessInFlight) {
  // From the tail: a matching object in flight whose own matching child is
  // not searched, then a carrier with the object two levels down.
  const uint32_t carrier = Object(1, kThingObject);
  const uint32_t box = Object(2, kThingObject);
  const uint32_t wanted = Object(3, kThingModelObject, 7);
  const uint32_t other = Object(4, kThingModelObject, 6);
  LinkChildPosition(base(), box, carrier);
  LinkChildPosition(base(), other, box);
  LinkChildPosition(base(), wanted, box);
  const uint32_t flying = Object(5, kThingModelObject, 7, 0x80);
  const uint32_t hanging = Object(6, kThingModelObject, 7);
  LinkChildPosition(base(), hanging, flying);
  Call(slots::ActiveListAppend, {carrier});
  // Appended last, so the walk from the tail meets it before the carrier. Its code 7 matches, and
  // so does its child's, so a search that failed to pass over both would return the wrong object.
  Call(slots::ActiveListAppend, {flying});

  EXPECT_EQ(Call(slots::FindKind8ObjectInWorld, {7}).u32(), Owner(wanted));
  EXPECT_EQ(Call(slots::FindKind8ObjectInWorld, {6}).u32(), Owner(other));
  EXPECT_EQ(Call(slots::FindKind8ObjectInWorld, {9}).u32(), 0u);
  // Started on a given record, the search by code has no test for flight: it returns the flying
  // object that the world search passes over, and its child likewise.
  EXPECT_EQ(Call(slots::FindKind8ObjectByCode, {7, flying}).u32(), Owner(flying));
  EXPECT_EQ(Call(slots::FindKind8ObjectByCode, {7, hanging}).u32(), Owner(hanging));
}

TEST_F(ObjectRoutinesTest, AHeldObjectIsMarkedForRemoval) {
  const uint32_t character = kObjects + 0x8000;
  const uint32_t held = Object(1, kThingModelObject, 0, 0x10);
  WriteU32(character + 356, held);
  Call(slots::SetHeldObjectFlag, {character, 1});
  // Bit 0x04 is added to the 0x10 already there, so the object's other state bits must survive.
  EXPECT_EQ(ReadU32(Owner(held) + 100), 0x14u);
  ASSERT_FALSE(Call(slots::SetHeldObjectFlag, {character, 0}).stopped);  // empty hand
}

TEST_F(ObjectRoutinesTest, ALinkStepPutsTheMotionRecordIntoFlightFromItsRoom) {
  struct Case {
    const char* what;
    uint32_t state;
    bool on_triangle;
    bool moved;
    uint8_t room, room_b;
  };
  const Case cases[] = {
      {"motion record of its own, on a triangle", 0x80, true, true, 9, 255},
      {"motion record waiting in its slot", 0x40, true, true, 9, 255},
      {"no triangle", 0x80, false, true, 255, 0},
      {"no motion record", 0, true, false, 0, 0},
  };
  const uint32_t motion = kFixture + 0x60000, slot = kFixture + 0x61000, triangle = kFixture + 0x62000;
  WriteU8(triangle + 3, 9);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t p = Object(1, kThingModelObject, 0, k.state);
    WriteU32(p + 24, k.on_triangle ? triangle : 0);
    // State 0x80 means +108 points at the motion record itself, while with 0x40 it points at a
    // slot that holds the record's address at +68. With neither bit the record must stay
    // untouched.
    WriteU32(Owner(p) + 108, k.state == 0x40 ? slot : motion);
    WriteU32(slot + 68, motion);
    WriteU32(motion, 0x200);
    // Clears both room bytes, so a 0 found later shows that the step did not write there. On a
    // triangle the list becomes 9, 255; without one it is 255 alone and the second byte stays 0.
    WriteU16(motion + 204, 0);
    Call(slots::ObjectLinkStep, {p});
    EXPECT_EQ(ReadU32(motion), k.moved ? 0x204u : 0x200u);
    EXPECT_EQ(ReadU8(motion + 204), k.room);
    EXPECT_EQ(ReadU8(motion + 205), k.room_b);
  }
}

TEST_F(ObjectRoutinesTest, TheSideOfADoorIsTakenFromItsPadPlane) {
  const uint32_t door = Door(1);
  // The reversed bit swaps the two sides, except on the plane itself, where x = 0 gives side 1
  // both ways.
  for (auto [x, reversed, side] : {std::tuple{1.0f, false, 1u}, std::tuple{-1.0f, false, 0u},
                                   std::tuple{0.0f, false, 1u}, std::tuple{1.0f, true, 0u},
                                   std::tuple{-1.0f, true, 1u}, std::tuple{0.0f, true, 1u}}) {
    WriteU16(door + 152, reversed ? 0x0008 : 0);
    EXPECT_EQ(Call(slots::DoorSideOfPoint, {ThingAt(x), door}).u32(), side) << x << " " << reversed;
  }
}

TEST_F(ObjectRoutinesTest, AClosedDoorAtRestTurnsItsWholeRingToTheThingsSide) {
  // Bit 0x20000000 is the side and 0x08000000 lets a door take it from the thing. Doors a and b
  // start with the side bit set and c without it, so a flip can be told from copying one value
  // round the ring.
  const uint32_t a = Door(1, 0x08000000 | 0x20000000), b = Door(2, 0x20000000), c = Door(3, 0);
  WriteU32(a + 200, b);
  WriteU32(b + 200, c);
  WriteU32(c + 200, a);
  // In front (+x), not reversed: the side bit is wanted clear; the ring's
  // members each flip, so the odd one stays odd.
  Call(slots::ObjectPairStep, {ThingAt(1.0f), a});
  EXPECT_EQ(ReadU32(a + 8), 0x08000000u);
  EXPECT_EQ(ReadU32(b + 8), 0u);
  EXPECT_EQ(ReadU32(c + 8), 0x20000000u);
  // Already on the wanted side: nothing.
  Call(slots::ObjectPairStep, {ThingAt(2.0f), a});
  EXPECT_EQ(ReadU32(a + 8), 0x08000000u);
  // Open a little, moving, or not taking its side from the thing: nothing.
  const auto unchanged = [&](const char* what) {
    // From x = -1 the door would want its side bit set, so finding it still clear shows that the
    // condition under test held the flip back.
    Call(slots::ObjectPairStep, {ThingAt(-1.0f), a});
    EXPECT_EQ(ReadU32(a + 8) & 0x20000000, 0u) << what;
  };
  WriteF32(a + 180, 0.01f);
  unchanged("open a little");
  WriteF32(a + 180, 0.0f);
  WriteU8(a + 188, 1);
  unchanged("moving");
  WriteU8(a + 188, 0);
  WriteU32(a + 8, 0);
  unchanged("side not from the thing");
  // With all three conditions restored the same thing at x = -1 does turn the door, which proves
  // that the earlier calls were held back by those conditions and not by its place.
  WriteU32(a + 8, 0x08000000);
  Call(slots::ObjectPairStep, {ThingAt(-1.0f), a});
  EXPECT_EQ(ReadU32(a + 8), 0x28000000u);
}

TEST_F(ObjectRoutinesTest, AnInterlockedObjectWaitsForItsDoorToOpen) {
  const uint32_t object = Owner(Object(1));
  const uint32_t door = Owner(Object(2, kThingDoor));
  const uint32_t other = Owner(Object(3));
  // A link record names its object at +4 and its door at +12, and gives the next record at +16.
  // The first one names another object, so the search has to follow the link to reach the match.
  WriteU32(kLinks + 4, other);  // a record for another object first
  WriteU32(kLinks + 12, door);
  WriteU32(kLinks + 16, kLinks + 32);
  WriteU32(kLinks + 32 + 4, object);
  WriteU32(kLinks + 32 + 12, door);
  // The list ends at link 0: a record that guest address 0 would read as,
  // naming the object and a closed door, is never reached.
  const uint32_t closed = Owner(Object(4, kThingDoor));
  WriteU32(0 + 4, object);
  WriteU32(0 + 12, closed);
  struct Case {
    const char* what;
    uint32_t exclusion, list;
    float open;
    bool door_placed;
    uint32_t result;
  };
  // The test is strict: a door at exactly 0.5 still counts as closed and 0.6 as open. A door with
  // no position record does not hold the object back, though its opening is 0.
  const Case cases[] = {
      {"not interlocked", 0, kLinks, 0.0f, true, 1},
      {"interlocked, no record names it", 0x400, kLinks + 64, 0.0f, true, 1},
      {"door closed", 0x400, kLinks, 0.0f, true, 0},
      {"door at the threshold", 0x400, kLinks, 0.5f, true, 0},
      {"door open past the threshold", 0x400, kLinks, 0.6f, true, 1},
      {"door out of the world", 0x400, kLinks, 0.0f, false, 1},
  };
  for (const Case& k : cases) {
    WriteU32(object + 12, k.exclusion);
    WriteU32(kDoorLinkListC, k.list);
    WriteF32(door + 180, k.open);
    WriteU32(door + 16, k.door_placed ? PositionAddress(2) : 0);
    EXPECT_EQ(Call(slots::DoorLinkOpenTest, {object}).u32(), k.result) << k.what;
  }
}

TEST_F(ObjectRoutinesTest, SmallAccessorsOfTheObjectBehindAPosition) {
  const uint32_t p = Object(1);
  const uint32_t o = Owner(p);
  WriteU8(o + 2, 0x01);
  // A zero sets bit 0x20 and a nonzero value such as 5 clears it. The new byte is returned, and
  // bit 0x01 stays as it was.
  EXPECT_EQ(Call(slots::SetObjectEnabled, {p, 0}).u32(), 0x21u);
  EXPECT_EQ(Call(slots::SetObjectEnabled, {p, 5}).u32(), 0x01u);
  EXPECT_EQ(ReadU8(o + 2), 0x01u);

  // Models 211 and 224 lie just outside the grouped range and give -1, which is why the result is
  // read as signed.
  for (auto [model, group] : {std::pair{211, -1}, std::pair{212, 4}, std::pair{215, 1}, std::pair{217, 3},
                              std::pair{219, 5}, std::pair{220, 0}, std::pair{223, 2}, std::pair{224, -1}}) {
    WriteU16(o + 4, static_cast<uint16_t>(model));
    EXPECT_EQ(Call(slots::ObjectModelGroup, {p}).s32(), group) << model;
  }
}

TEST_F(ObjectRoutinesTest, TheSwitchModelTakesTheValueInItsTwoNodeStates) {
  const uint32_t p = Object(1);
  const uint32_t model = kFixture + 0x70000, header = model + 0x100, nodes = model + 0x200, states = model + 0x300;
  WriteU32(Owner(p) + 20, model);
  WriteU32(model + 8, header);
  WriteU32(header + 8, nodes);
  WriteU32(nodes + 0, 0xA0);
  WriteU32(nodes + 8, 0xA2);
  // Gives the two nodes separate state words, 8 bytes apart, so that a write meant for one cannot
  // pass for the other.
  Double(slots::ModelNodeState, [=](PPCContext& c, uint8_t*) { c.r3.u64 = states + (c.r4.u32 == 0xA0 ? 0 : 8); });
  WriteU32(header + 4, 0x12345678);  // another model: left alone
  Call(slots::ObjectModelKindCheck, {p, 0x00010002});
  EXPECT_EQ(ReadU32(states), 0u);
  WriteU32(header + 4, 0x825C0D80);
  Call(slots::ObjectModelKindCheck, {p, 0x00010002});
  // The first node's state takes just the low half of the value, 0x0002, as a halfword, while the
  // second takes the whole word.
  EXPECT_EQ(ReadU16(states), 0x0002u);
  EXPECT_EQ(ReadU32(states + 8), 0x00010002u);
  // The first state keeps its 2 while the second still goes to 0, so one missing node must not end
  // the whole update.
  WriteU32(nodes + 0, 0);  // a missing node is skipped
  Call(slots::ObjectModelKindCheck, {p, 0});
  EXPECT_EQ(ReadU16(states), 0x0002u);
  EXPECT_EQ(ReadU32(states + 8), 0u);
}

}  // namespace
