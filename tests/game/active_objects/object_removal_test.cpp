/*
 * Checks what is undone when an object leaves the world, and how objects that come loose get a
 * release record. The fixture builds objects with a position record and a model record, and the
 * real list and attach routines then place them in the world, in rooms or under a parent. Results
 * are read from guest memory, such as the free list, the world list and the release records, and
 * from a log that keeps watched calls in order. Tests that use release records call
 * ObjectsStageReset first, which marks those records free.
 */
#include "support/unplaced_notes.h"
#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectRemovalTest : public WorldBench {
 protected:
  // Each object's model record lies 0x100 behind it, inside the same 0x200 step: object 1 is at
  // 0x200 and its model at 0x300.
  static constexpr uint32_t kObjects = kFixture + 0x10000;  // 0x200 apart

  void SetUp() override {
    WorldBench::SetUp();
    log.Watch(*this, {&slots::ClearImpactMarks, &slots::ReleaseObjectLinks, &slots::ObjectModelNodesStep,
                      &slots::ModelRecordClearHeader, &slots::SetPortalOpen});
  }
  // Links the object and its position record both ways and names its rooms, but does not enter it
  // in the world or room lists; a test that needs this calls the list routines itself.
  uint32_t Object(int32_t index, uint8_t kind = 1, std::vector<uint8_t> rooms = {2}) {
    const uint32_t object = kObjects + 0x200u * index;
    const uint32_t p = PutPosition(base(), index, {kThingObject, object, 0, 0, 0, rooms});
    PutObject(base(), object, {kind, p, object + 0x100});
    return object;
  }
  // Removal sets this link to 0, so a test that needs the position afterwards has to read it
  // beforehand.
  uint32_t PositionOf(uint32_t object) const { return ReadU32(object + 16); }
  // Release records are 236 bytes each, so record 7 starts 1652 bytes into the table.
  uint32_t Release(int i) const { return kReleaseRecords + 236u * i; }

  CallLog log;
};

TEST_F(ObjectRemovalTest, RemovingACarrierRemovesItsWholeChainDeepestFirst) {
  const uint32_t top = Object(1), a = Object(2), b = Object(3), c = Object(4);
  Call(slots::ActiveListAppend, {PositionOf(top)});
  Call(slots::UpdatePositionRoomsB, {PositionOf(top)});
  Call(slots::AttachChildPosition, {PositionOf(a), PositionOf(top)});
  Call(slots::AttachChildPosition, {PositionOf(b), PositionOf(a)});
  Call(slots::AttachChildPosition, {PositionOf(c), PositionOf(b)});
  // The old head of the free list, which must end up behind the three records given back.
  const uint32_t free_before = ReadU32(kFreePositionsWord);
  // The arguments are the object, whether to release its position record and whether to keep its
  // place.
  Call(slots::RemoveObject, {top, 0, 0});
  const auto models = log.Calls("ModelRecordClearHeader");
  ASSERT_EQ(models.size(), 4u);
  EXPECT_EQ((std::vector<uint64_t>{models[0].r[0], models[1].r[0], models[2].r[0], models[3].r[0]}),
            (std::vector<uint64_t>{c + 0x100, b + 0x100, a + 0x100, top + 0x100}));
  // Children are released whatever the parent's arguments; the top keeps its record.
  EXPECT_EQ(ReadU32(kFreePositionsWord), PositionAddress(2));
  EXPECT_EQ(ReadU32(PositionAddress(2) + 40), PositionAddress(3));
  EXPECT_EQ(ReadU32(PositionAddress(3) + 40), PositionAddress(4));
  EXPECT_EQ(ReadU32(PositionAddress(4) + 40), free_before);
  for (uint32_t o : {top, a, b, c}) EXPECT_EQ(ReadU32(o + 16), 0u);
  // The top object's record was not released, so it stays in the world list although its object
  // link and room entry are gone.
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{PositionAddress(1)}));
  EXPECT_TRUE(RoomMembers(base(), 2).empty());
  // Two calls for each of the four objects.
  EXPECT_EQ(log.Count("ClearImpactMarks"), 8u);
  EXPECT_EQ(log.Count("ObjectModelNodesStep"), 4u);
}

TEST_F(ObjectRemovalTest, ReleasingThePositionTakesItOutOfTheWorld) {
  const uint32_t o = Object(1), p = PositionOf(o);
  Call(slots::ActiveListAppend, {p});
  // Sets a flag in the record's second byte, so that the check for 0 below shows the release
  // clearing it.
  Call(slots::SetPositionFlag4, {p});
  Call(slots::RemoveObjectPlain, {o, 1});
  EXPECT_TRUE(WorldWalk(base()).empty());
  EXPECT_EQ(ReadU32(kFreePositionsWord), p);
  EXPECT_EQ(ReadU8(p + 1), 0);
  // A door keeps its model nodes.
  const uint32_t door = Object(2);
  // The first byte of the position record is the thing's type, and this alone turns the object
  // into a door.
  WriteU8(PositionOf(door), kThingDoor);
  log.Clear();
  Call(slots::RemoveObject, {door, 1, 0});
  EXPECT_EQ(log.Count("ObjectModelNodesStep"), 0u);
  EXPECT_EQ(log.Count("ModelRecordClearHeader"), 1u);
}

TEST_F(ObjectRemovalTest, KeepPlaceStopsAfterTheSoundsAndTheGlass) {
  const uint32_t o = Object(1, 13), child = Object(2);
  Call(slots::ActiveListAppend, {PositionOf(o)});
  Call(slots::UpdatePositionRoomsB, {PositionOf(o)});
  Call(slots::AttachChildPosition, {PositionOf(child), PositionOf(o)});
  // Only handles listed here count as sounding, so of the object's two sounds just 0x500 is
  // stopped.
  playing = {0x500, 0x600};
  WriteU32(o + 196, 0x500);
  WriteU32(o + 200, 0x700);  // silent: not stopped
  Call(slots::RemoveObject, {o, 1, 1});
  ASSERT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(stop_sound->last().r[0], 0x500u);
  // The exact list shows that the removal ended early: no model routine was reached, and room
  // entry, position and child are untouched.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"ClearImpactMarks", "ClearImpactMarks"}));
  EXPECT_EQ(ReadU32(o + 16), PositionOf(o));
  EXPECT_NE(ReadU32(o + 16), 0u);
  EXPECT_EQ(RoomMembers(base(), 2), (std::vector<int16_t>{1}));
  EXPECT_EQ(ReadU32(PositionOf(o) + 36), PositionOf(child));
}

TEST_F(ObjectRemovalTest, KindsTidyTheirOwnLinks) {
  const uint32_t item = Object(1, 8), partner = Object(2, 8);
  // The two items point at each other; removing one must clear both words, or the partner would
  // keep the address of a removed object.
  WriteU32(item + 132, partner);
  WriteU32(partner + 132, item);
  Call(slots::RemoveObject, {item, 1, 0});
  EXPECT_EQ(ReadU32(item + 132) | ReadU32(partner + 132), 0u);
  const uint32_t room_switch = Object(3, 47), no_room = Object(4, 47);
  WriteU32(room_switch + 140, 6);
  // -1 means no portal, so of the two switches only the one with portal 6 causes a call.
  WriteU32(no_room + 140, 0xFFFFFFFF);
  Call(slots::RemoveObject, {room_switch, 1, 0});
  Call(slots::RemoveObject, {no_room, 1, 0});
  const auto hidden = log.Calls("SetPortalOpen");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].r[0], 6u);
  EXPECT_EQ(hidden[0].r[1], 1u);
  // Removed once, an object gives nothing back a second time.
  log.Clear();
  // The first removal cleared the item's position link, and without it the routine does nothing
  // that the log would show.
  Call(slots::RemoveObject, {item, 1, 0});
  EXPECT_TRUE(log.names().empty());
}

TEST_F(ObjectRemovalTest, ReleaseRecordsAreTakenPreparedAndTheOldestLooseObjectIsEvicted) {
  Call(slots::ObjectsStageReset);
  WriteF32(kReleaseConstant, 3.0f);
  std::vector<uint32_t> records;
  // Fills all twenty records, each with an owner and a stamp, so the next request has to recycle
  // one.
  for (int i = 0; i < 20; ++i) {
    const uint32_t r = Call(slots::TakeReleaseRecord).u32();
    ASSERT_EQ(r, Release(i));
    const uint32_t owner = Object(10 + i);
    WriteU32(r + 228, owner);
    // The stamp is compared as a signed number: -5 makes record 7 the oldest, while read as
    // unsigned it would be the newest.
    WriteU32(r + 232, static_cast<uint32_t>(i == 7 ? -5 : 100 + i));
  }
  const uint32_t evicted_owner = ReadU32(Release(7) + 228);
  // Leaves a value in the record, so that the 0 expected later proves it was wiped for its new
  // use.
  WriteU32(Release(7) + 4, 0x41000000);
  const uint32_t r = Call(slots::TakeReleaseRecord).u32();
  EXPECT_EQ(r, Release(7));
  const auto links = log.Calls("ReleaseObjectLinks");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].r[0], PositionOf(evicted_owner));
  // The evicted object is not removed at once; it is only flagged for its next update.
  EXPECT_EQ(ReadU32(evicted_owner + 100) & kObjectRemoveNextUpdate, kObjectRemoveNextUpdate);
  EXPECT_EQ(ReadU32(r), 0u);
  EXPECT_EQ(ReadF32(r + 4), 0.0f);
  EXPECT_EQ(ReadF32(r + 96), 1.0f);
  EXPECT_EQ(ReadF32(r + 140), 3.0f);
  EXPECT_EQ(ReadU32(r + 160), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(r + 172), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(r + 184), 1u);
  EXPECT_EQ(ReadF32(r + 200), 1.0f);
  EXPECT_EQ(ReadU32(r + 228) | ReadU32(r + 232), 0u);
  // On a player's copy the word reads 0: a record starts without bounce.
  {
    UnplacedNotes notes;
    WriteF32(kReleaseConstant, 0.0f);
    WriteU32(Release(3) + 228, 0);
    const uint32_t again = Call(slots::TakeReleaseRecord).u32();
    ASSERT_NE(again, 0u);
    EXPECT_EQ(ReadF32(again + 140), 0.0f);
    EXPECT_TRUE(notes.Named("kReleaseConstant"));
  }
  // With no owned record left to recycle, nothing can be had.
  for (int i = 0; i < 20; ++i) WriteU32(Release(i) + 228, 0);
  // All records are still in use but none has an owner to evict, so the result is 0 and callers
  // must expect that.
  EXPECT_EQ(Call(slots::TakeReleaseRecord).u32(), 0u);
}

TEST_F(ObjectRemovalTest, ReleasingAnAttachedObjectMakesItLoose) {
  Call(slots::ObjectsStageReset);
  const uint32_t carrier = Object(1), o = Object(2), lone = Object(3);
  Call(slots::AttachChildPosition, {PositionOf(o), PositionOf(carrier)});
  // This object has no parent, so there is nothing to release it from and record 0 stays free.
  Call(slots::ReleaseAttachedObject, {PositionOf(lone), 1});
  EXPECT_EQ(ReadU32(lone + 108), 0u);
  EXPECT_EQ(ReadU32(Release(0)), kReleaseFree);
  Call(slots::ReleaseAttachedObject, {PositionOf(o), 1});
  EXPECT_EQ(ReadU32(o + 108), Release(0));
  EXPECT_EQ(ReadU32(o + 100) & kObjectLoose, kObjectLoose);
  Call(slots::ReleaseAttachedObject, {PositionOf(o), 5});  // already loose: no second record
  EXPECT_EQ(ReadU32(o + 108), Release(0));
  // The second call still reaches the record already held: its word at 184 goes from 1 to 5.
  EXPECT_EQ(ReadU32(Release(0) + 184), 5u);
  EXPECT_EQ(ReadU32(Release(1)), kReleaseFree);
  // Carried on a model part: the record goes to the carrier slot.
  const uint32_t part = Object(4), slot = kFixture + 0x8000;
  Call(slots::AttachChildPosition, {PositionOf(part), PositionOf(carrier)});
  WriteU32(part + 100, kObjectOnModelPart);
  WriteU32(part + 108, slot);
  Call(slots::ReleaseAttachedObject, {PositionOf(part), 1});
  // The part keeps its slot address at 108, and the new record is stored in that slot at 68. The
  // part's flags stay as they were, so it is not marked loose.
  EXPECT_EQ(ReadU32(slot + 68), Release(1));
  EXPECT_EQ(ReadU32(part + 100), kObjectOnModelPart);
  WriteU32(part + 108, 0);  // no carrier slot: no record is taken
  Call(slots::ReleaseAttachedObject, {PositionOf(part), 1});
  EXPECT_EQ(ReadU32(Release(2)), kReleaseFree);
}

}  // namespace
