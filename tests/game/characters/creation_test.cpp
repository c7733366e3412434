// Character creation, free slots, the drop of attached objects and the
// character globals of a stage set-up.
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/stage_start.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/ai_support.h"
#include "characters/frame_update.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// Holds an array of three character records plus the position, model, start point, triangle and
// command list that creation is given. A nonzero word at +28 of a record marks its slot as in use,
// so each test sets that word to choose which slots are free.
class CreationBench : public GuestBench {
 protected:
  static constexpr uint32_t kSlots = 0x31000000;
  static constexpr uint32_t kPos = 0x32000000;
  static constexpr uint32_t kModel = 0x33000000;
  static constexpr uint32_t kStart = 0x34000000;
  static constexpr uint32_t kTri = 0x34001000;
  static constexpr uint32_t kList = 0x34002000;

  uint32_t Slot(uint32_t i) const { return kSlots + kCharacterRecordSize * i; }

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChrSlotsWord, kSlots);
    WriteU32(kChrSlotCountWord, 3);
    // The fill makes untouched fields recognisable: a field that still reads 0xEE after creation
    // was not written. It also leaves +28 nonzero, so all three slots count as taken until a test
    // clears that word.
    for (uint32_t a = 0; a < 3 * kCharacterRecordSize; a += 4) WriteU32(kSlots + a, 0xEEEEEEEE);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000B84, 0.75f);  // radius
    WriteF32(0x82003AF8, 6.0f);   // height
    WriteF32(0x82003B24, 40.0f);
    WriteF32(0x820030B4, 3.0f);
    WriteF32(kCharacterTimeScaleWord, 1.25f);
    WriteU32(kGameTime, 777);
    WriteU32(kNextCharacterIdWord, 5000);
    WriteF32(kStart, 1.0f);
    WriteF32(kStart + 4, 2.0f);
    WriteF32(kStart + 8, 3.0f);
    // The two doubles give values that can be traced into the record: the factor 2.0 turns up at
    // +192, and the colour written through r4 turns up at +244 and +248.
    Double(slots::CharacterFactorForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    Double(slots::PositionLightColour, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, 0x11223344); });
    log_.Watch(*this, {&slots::AnimSetRootCallback, &slots::ModelSetRootPosition, &slots::ModelSetRootAngle,
                       &slots::AnimRampTimeRate, &slots::CharacterGroundPlacement, &slots::PositionRefreshAfterMove,
                       &slots::ModelRecordClearHeader, &slots::ReleasePosition});
  }

  // The start point is passed by address and the angle 0.5 as the floating-point argument. The
  // result is the position on success and 0 when no slot is free.
  CallResult Create(uint32_t pos = kPos) { return Call(slots::CreateCharacterRecord, {pos, kModel, kStart, 0, kTri, kList}, {0.5}); }

  CallLog log_;
};

// Slots 1 and 2 are both free, so filling slot 1 shows that the search takes the lowest free
// index. The checks then cover the links between position, record and model, the initial fields,
// and the order of the model calls.
TEST_F(CreationBench, CreationFillsTheFirstFreeSlotAndPlacesTheModel) {
  WriteU32(Slot(0) + 28, 0x99000000);  // in use
  WriteU32(Slot(1) + 28, 0);
  WriteU32(Slot(2) + 28, 0);
  ASSERT_EQ(Create().u32(), kPos);
  const uint32_t r = Slot(1);
  EXPECT_EQ(ReadU32(kPos + 8), r);
  EXPECT_EQ(ReadU8(kPos), kThingCharacter);
  // The coordinates start at +12 of the position, so +16 holds the start point's second value,
  // 2.0.
  EXPECT_EQ(ReadF32(kPos + 16), 2.0f);
  EXPECT_EQ(ReadU32(kPos + 24), kTri);
  EXPECT_EQ(ReadU32(kModel + 4), r);
  EXPECT_EQ(ReadU16(kModel), 10u);

  EXPECT_EQ(ReadU16(r), 5000u);
  // The record takes the counter's value before the counter moves on: id 5000 is given out and
  // 5001 is left for the next character.
  EXPECT_EQ(ReadU32(kNextCharacterIdWord), 5001u);
  EXPECT_EQ(ReadU8(r + 7), 0u);
  EXPECT_EQ(ReadU8(r + 12), 0xFFu);
  // The view names +12 the draw alpha that creation fills; the bytes around it start at 0.
  const auto& c = View<CharacterRecord>(base(), r);
  EXPECT_EQ(c.draw_alpha, 0xFFu);
  EXPECT_EQ(ReadU8(r + 11), 0u);
  EXPECT_EQ(c.byte13, 0u);
  EXPECT_EQ(ReadU8(r + 2), 0u);
  EXPECT_EQ(ReadU16(r + 4), 0u);
  EXPECT_EQ(ReadU8(r + 16), 0u);
  EXPECT_EQ(ReadF32(r + 172), 0.0f);
  EXPECT_EQ(ReadF32(r + 316), 0.0f);
  EXPECT_EQ(ReadF32(r + 348), 0.0f);
  EXPECT_EQ(ReadU16(r + 276), 0xFFFFu);
  EXPECT_EQ(ReadU8(r + 385), 0xEEu);  // only the first byte of each tracer record
  EXPECT_EQ(ReadU8(r + 17), 0xFFu);
  EXPECT_EQ(ReadU32(r + 20), kCharPutOnGround);
  EXPECT_EQ(ReadU32(r + 24), kPos);
  EXPECT_EQ(ReadU32(r + 28), kModel);
  EXPECT_EQ(ReadF32(r + 36), 0.75f);
  EXPECT_EQ(ReadF32(r + 40), 6.0f);
  EXPECT_EQ(ReadF32(r + 192), 2.0f);
  EXPECT_EQ(ReadU32(r + 204), 777u);
  EXPECT_EQ(ReadF32(r + 208), 40.0f);
  EXPECT_EQ(ReadF32(r + 236), 1.0f);
  EXPECT_EQ(ReadU32(r + 244), 0x11223344u);
  EXPECT_EQ(ReadU32(r + 248), 0x11223344u);
  EXPECT_EQ(ReadF32(r + 256), 6.0f);
  EXPECT_EQ(ReadU32(r + 260), kList);
  EXPECT_EQ(ReadU16(r + 264), 0u);  // the list runs from its first command
  EXPECT_EQ(ReadU16(r + 266), 0xFFFFu);
  EXPECT_EQ(ReadU16(r + 282), 0xFFFFu);
  EXPECT_EQ(ReadU32(r + 352), 0u);
  EXPECT_EQ(ReadU32(r + 380), 0u);
  EXPECT_EQ(ReadU8(r + 384), 0xFFu);
  EXPECT_EQ(ReadU8(r + 428), 0xFFu);
  EXPECT_EQ(ReadU32(r + 476), 0u);
  EXPECT_EQ(ReadU32(r + 388), 0xEEEEEEEEu);  // not part of the initial record

  // The root position and angle have to be set before ground placement, and the refresh comes last
  // because it works from the finished record.
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"AnimSetRootCallback", "ModelSetRootPosition",
                                                    "ModelSetRootAngle", "AnimRampTimeRate",
                                                    "CharacterGroundPlacement", "PositionRefreshAfterMove"}));
  EXPECT_EQ(log_.Calls("AnimSetRootCallback")[0].r[1], 0x82120820u);
  EXPECT_EQ(log_.Calls("ModelSetRootPosition")[0].r[1], kStart);
  EXPECT_EQ(log_.Calls("ModelSetRootAngle")[0].f[0], 0.5);
  EXPECT_EQ(log_.Calls("AnimRampTimeRate")[0].f[0], 1.25);
  EXPECT_EQ(log_.Calls("AnimRampTimeRate")[0].f[1], 0.0);
  // Ground placement gets the same address as its second and third argument, so the position is
  // adjusted in place, and +172 of the record is passed as a further address.
  const auto ground = log_.Calls("CharacterGroundPlacement")[0];
  EXPECT_EQ(ground.r[0], kModel);
  EXPECT_EQ(ground.r[1], kPos + 12);
  EXPECT_EQ(ground.r[2], kPos + 12);
  EXPECT_EQ(ground.r[3], r + 172);
  EXPECT_EQ(log_.Calls("PositionRefreshAfterMove")[0].r[0], r);
}

// The reset must bring back the id counter, the time scale and the slot globals. SetUp left the
// time scale at 1.25, so reading 1.0 shows that the reset wrote it.
TEST_F(CreationBench, IdsCountUpFromFiveThousandAfterAReset) {
  Double(slots::ResetAiGlobals);
  // Six words are filled with 9 beforehand, so the zeros checked after the reset cannot be left
  // over from empty memory.
  for (uint32_t a = 0x830612DC; a < 0x830612F4; a += 4) WriteU32(a, 9);
  Call(slots::ResetCharacterGlobals);
  EXPECT_EQ(ReadU32(kChrSlotsWord), 0u);
  EXPECT_EQ(ReadU32(kChrSlotCountWord), 0u);
  EXPECT_EQ(ReadF32(kCharacterTimeScaleWord), 1.0f);
  for (uint32_t a = 0x830612DC; a < 0x830612F4; a += 4) EXPECT_EQ(ReadU32(a), 0u);
  // The reset cleared the array address and the count, so both must be written again before a
  // character can be created.
  WriteU32(kChrSlotsWord, kSlots);
  WriteU32(kChrSlotCountWord, 3);
  for (uint32_t i = 0; i < 3; ++i) WriteU32(Slot(i) + 28, 0);
  Create(kPos);
  // The first creation stored the model at +28 of slot 0, which makes this second call pass on to
  // slot 1.
  Create(kPos + 0x100);
  EXPECT_EQ(ReadU16(Slot(0)), 5000u);
  EXPECT_EQ(ReadU16(Slot(1)), 5001u);
}

// A failed creation must leave no trace: the position keeps its old link at +8, no id is used up,
// and the one call made clears the model record so that the model can be used again.
TEST_F(CreationBench, NoFreeSlotWritesNothingAndGivesTheModelBack) {
  for (uint32_t i = 0; i < 3; ++i) WriteU32(Slot(i) + 28, 0x99000000);
  WriteU32(kPos + 8, 0xABCDABCD);
  EXPECT_EQ(Create().u32(), 0u);
  EXPECT_EQ(ReadU32(kPos + 8), 0xABCDABCDu);
  EXPECT_EQ(ReadU32(kNextCharacterIdWord), 5000u);
  EXPECT_EQ(log_.names(), std::vector<std::string>{"ModelRecordClearHeader"});
  EXPECT_EQ(log_.Calls("ModelRecordClearHeader")[0].r[0], kModel);

  // Through the placement the taken position goes back too, and the model
  // only once.
  log_.Clear();
  // The placement takes a position first and then creates the record. When creation fails it
  // releases the position itself, while the model has already been given back by the creation.
  DoubleReturning(slots::TakeFreePosition, kPos);
  EXPECT_EQ(Call(slots::CharacterSpawnPlacement, {kModel, kStart, 0, kTri, kList}, {0.5}).u32(), 0u);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"ModelRecordClearHeader", "ReleasePosition"}));
}

TEST_F(CreationBench, PlacementWithoutAFreePositionGivesTheModelBack) {
  DoubleReturning(slots::TakeFreePosition, 0);
  EXPECT_EQ(Call(slots::CharacterSpawnPlacement, {kModel, kStart, 0, kTri, kList}, {0.5}).u32(), 0u);
  EXPECT_EQ(log_.names(), std::vector<std::string>{"ModelRecordClearHeader"});

  // The second half frees slot 0 and supplies a position, so the same arguments now have to arrive
  // in the record: the list at +260, the triangle in the position, and the angle in the model
  // call.
  log_.Clear();
  WriteU32(Slot(0) + 28, 0);
  DoubleReturning(slots::TakeFreePosition, kPos);
  EXPECT_EQ(Call(slots::CharacterSpawnPlacement, {kModel, kStart, 0, kTri, kList}, {0.5}).u32(), kPos);
  EXPECT_EQ(ReadU32(Slot(0) + 260), kList);
  EXPECT_EQ(ReadU32(kPos + 24), kTri);
  EXPECT_EQ(log_.Calls("ModelSetRootAngle")[0].f[0], 0.5);
}

TEST_F(CreationBench, FreeSlotCount) {
  for (uint32_t i = 0; i < 3; ++i) WriteU32(Slot(i) + 28, i == 1 ? 0x99000000 : 0);
  EXPECT_EQ(Call(slots::CountFreeCharacterSlots).u32(), 2u);
  // The count is treated as signed: 0 and -3 both end the loop before its first pass, so a null
  // array address does no harm.
  for (int32_t count : {0, -3}) {
    WriteU32(kChrSlotsWord, 0);  // the array is not read
    WriteU32(kChrSlotCountWord, static_cast<uint32_t>(count));
    EXPECT_EQ(Call(slots::CountFreeCharacterSlots).u32(), 0u);
  }
}

// Five children hang in a list that starts at +36 of the position and continues through +40 of
// each child. Children 1 and 2 are the held objects, child 0 is the one at +472, and child 3 has
// 0x2000 set in its object. That leaves child 4 as the single one released here.
TEST_F(CreationBench, DropReleasesOnlyLooseAttachmentsAndAsksForTheRest) {
  const uint32_t r = Slot(0);
  const uint32_t children[5] = {0x35000000, 0x35000100, 0x35000200, 0x35000300, 0x35000400};
  WriteU32(r + 24, kPos);
  WriteU32(kPos + 36, children[0]);
  for (uint32_t i = 0; i < 5; ++i) {
    WriteU32(children[i] + 40, i + 1 < 5 ? children[i + 1] : 0);
    WriteU32(children[i] + 8, 0x36000000 + 0x100 * i);
    WriteU32(0x36000000 + 0x100 * i + 8, i == 3 ? 0x2000 : 0);
  }
  WriteU32(r + 352, children[1]);
  WriteU32(r + 356, children[2]);
  WriteU32(r + 472, children[0]);
  WriteU16(r + 18, 0x0100);
  auto& release = Double(slots::ReleaseAttachedObject);
  Call(slots::CharacterDropAttachedObjects, {r});
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[0], children[4]);
  EXPECT_EQ(release.last().r[1], 1u);
  // Bit 0x0001 is added to the flags already set, 0x0100 | 0x0001 = 0x0101. The frame update reads
  // this bit as the request to drop the rest.
  EXPECT_EQ(ReadU16(r + 18), 0x0101u);
}

// The record has four sound words at +360 to +372. The empty one and the one whose state is 0 are
// passed over, so two of the four are stopped. The child list is then emptied before the model is
// cleared and the slot freed.
TEST_F(CreationBench, RemovalStopsPlayingSoundsReleasesChildrenAndFreesTheSlot) {
  const uint32_t r = Slot(0);
  WriteU32(r + 24, kPos);
  WriteU32(r + 28, kModel);
  WriteU32(kPos + 8, r);
  WriteU32(r + 360, 0x37000000);  // playing
  WriteU32(r + 364, 0);
  WriteU32(r + 368, 0x37000100);  // stopped
  WriteU32(r + 372, 0x37000200);  // playing
  WriteU32(kPos + 36, 0x35000000);
  WriteU32(0x35000000 + 40, 0x35000100);
  WriteU32(0x35000100 + 40, 0);
  WriteU32(0x35000000 + 8, 0x36000000);
  WriteU32(0x35000100 + 8, 0x36000100);
  // State 0 means stopped, and any other handle here reports 1. The handle arrives in r3 and is
  // overwritten by the result.
  Double(slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x37000100 ? 0 : 1; });
  CallLog log;
  log.Watch(*this, {&slots::StopSound, &slots::ObjectModelNodesStep, &slots::UpdatePositionRooms,
                    &slots::DetachPositionFromParent, &slots::RemoveObjectPlain, &slots::ModelRecordClearHeader});
  Call(slots::RemoveCharacterFromWorld, {kPos});
  EXPECT_EQ(log.names(), (std::vector<std::string>{"StopSound", "StopSound", "ObjectModelNodesStep",
                                                  "UpdatePositionRooms", "DetachPositionFromParent",
                                                  "RemoveObjectPlain", "DetachPositionFromParent",
                                                  "RemoveObjectPlain", "ModelRecordClearHeader"}));
  EXPECT_EQ(log.Calls("StopSound")[1].r[0], 0x37000200u);
  EXPECT_EQ(log.Calls("RemoveObjectPlain")[1].r[0], 0x36000100u);
  EXPECT_EQ(ReadU32(r + 28), 0u);
  EXPECT_EQ(ReadU16(r), 0xFFFFu);
  // A freed slot holds 0xFFFF, which equals -1 as a signed 16-bit id. A lookup for -1 must still
  // answer 0 and not hand out the freed record.
  EXPECT_EQ(Call(slots::FindCharacterSlotById, {static_cast<uint32_t>(-1)}).u32(), 0u);
}

}  // namespace
