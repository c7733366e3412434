// Spawning at pads and characters, the spot search, the hidden-spot test,
// guards of the stage set-up, and the commands that spawn, clone and move.
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "active_objects/position_queries.h"
#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game/ai_commands/ai_bench.h"
#include "players/modifier_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "ai_commands/ai_lists.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/character_bodies.h"
#include "characters/frame_update.h"

namespace tb::test {
namespace {

constexpr uint32_t Entry(uint32_t n) { return kBodyModelTable + kBodyModelEntrySize * n; }

// Prepares guest memory for both the spawn tests and the spot search: a point at (1, 2, 3), a pad
// table and eight character slots. It installs no spawn doubles, so a derived bench can choose
// which routines stay real.
class SpawnBase : public AiBench {
 protected:
  static constexpr uint32_t kPoint = 0x33000000;
  static constexpr uint32_t kTri = 0x33001000;
  static constexpr uint32_t kNewPos = 0x33002000;
  static constexpr uint32_t kNewModel = 0x33003000;
  static constexpr uint32_t kPads = 0x33004000;
  static constexpr uint32_t kSetupHeader = 0x33009000;
  static constexpr uint32_t kPadCount = 8;
  static constexpr uint32_t kFree = 5;  // the new character's slot is the first free one

  void SetUp() override {
    AiBench::SetUp();
    WriteU32(kChrSlotCountWord, 8);  // four in use, four free
    // A zero model word frees the slot, which leaves four spare slots for spawning.
    for (uint32_t i = kSlotCount; i < 8; ++i) WriteU32(Slot(i) + 28, 0);
    WriteF32(kPoint, 1.0f);
    WriteF32(kPoint + 4, 2.0f);
    WriteF32(kPoint + 8, 3.0f);
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kSetupHeaderWord, kSetupHeader);
    // The set-up header stores the pad section's size in bytes, 44 for each pad, so the number of
    // valid pads follows from this word.
    WriteU32(kSetupHeader + kSetupSizesOffset + 4 * kSetupPadSection, 44 * kPadCount);
  }
};

// Replaces the steps of a spawn with logged doubles, so tests can check their order and arguments.
// The spot, model and position answers come from fields, and setting one to zero makes the spawn
// fail at that step.
class SpawnBench : public SpawnBase {
 protected:
  void SetUp() override {
    SpawnBase::SetUp();
    log_.Watch(*this, {&slots::FindSpawnSpot, &slots::CreateCharacterModelEx, &slots::TakeFreePosition,
                       &slots::CreateCharacterRecord, &slots::ModelRecordClearHeader, &slots::ActiveListPrepend,
                       &slots::SetPositionFlag4, &slots::PickHeadForBody, &slots::ReleasePosition});
    // Watching the same routine again gives it an answer. This one moves x to 9 and swaps the
    // triangle word in the caller's memory, so a test can tell whether later steps use the found
    // spot or the original point.
    log_.Watch(*this, slots::FindSpawnSpot, [this](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r3.u32, 9.0f);  // moved to a free spot
      Store32(b, c.r4.u32, kTri + 0x10);
      c.r3.u64 = spot_found_;
    });
    log_.Watch(*this, slots::CreateCharacterModelEx, [this](PPCContext& c, uint8_t*) { c.r3.u64 = model_; });
    log_.Watch(*this, slots::TakeFreePosition, [this](PPCContext& c, uint8_t*) { c.r3.u64 = position_; });
    // The position's word at +8 links it to its character. The double sets that link to a known
    // slot, since the spawn writes body and head into the character after this call.
    log_.Watch(*this, slots::CreateCharacterRecord, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32 + 8, Slot(kFree));
      c.r3.u64 = c.r3.u32;
    });
    log_.Watch(*this, slots::PickHeadForBody, [](PPCContext& c, uint8_t*) { c.r3.u64 = 41; });
  }

  CallResult Spawn(uint32_t body, int32_t head, uint32_t flags) {
    return Call(slots::SpawnCharacterAt, {body, static_cast<uint32_t>(head), kPoint, kTri, 0, 0x34000000, flags},
                {0.75});
  }

  // Leaves the given number of the four spare slots free and marks the rest as used with a nonzero
  // model word.
  void FillSlots(uint32_t free) {
    for (uint32_t i = kSlotCount; i < 8; ++i) WriteU32(Slot(i) + 28, i - kSlotCount < free ? 0 : 0x35000000);
  }

  CallLog log_;
  uint32_t spot_found_ = 1;
  uint32_t model_ = kNewModel;
  uint32_t position_ = kNewPos;
};

// Two free slots are refused before a head is picked or a spot is searched; the third makes the
// spawn possible.
TEST_F(SpawnBench, SpawnKeepsTwoSlotsInReserve) {
  FillSlots(2);
  EXPECT_EQ(Spawn(3, 40, 0).u32(), 0u);
  EXPECT_TRUE(log_.names().empty());  // no search at all
  FillSlots(3);
  EXPECT_EQ(Spawn(3, 40, 0).u32(), kNewPos);
}

// The order matters: the spot is searched before a model or position is taken, so a failed search
// has nothing to give back. Head -1 asks for a pick, and the picked 41 must reach both the model
// call and the character.
TEST_F(SpawnBench, SpawnPlacesAtTheFoundSpotAndMarksBodyAndHead) {
  ASSERT_EQ(Spawn(3, -1, 0x11).u32(), kNewPos);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"PickHeadForBody", "FindSpawnSpot", "CreateCharacterModelEx",
                                                    "TakeFreePosition", "CreateCharacterRecord",
                                                    "ActiveListPrepend", "SetPositionFlag4"}));
  const auto spot = log_.Calls("FindSpawnSpot")[0];
  EXPECT_NE(spot.r[0], kPoint);  // a copy of the point
  EXPECT_EQ(spot.r[3], 1u);      // flag 0x10: seen spots allowed
  EXPECT_EQ(spot.f[0], 0.75);
  // The search wrote 9 into its point, so an unchanged 1 here shows that the caller's point was
  // not touched.
  EXPECT_EQ(ReadF32(kPoint), 1.0f);
  const auto ex = log_.Calls("CreateCharacterModelEx")[0];
  EXPECT_EQ(ex.r[1], 41u);
  EXPECT_EQ(ex.r[2], 0x11u);
  const auto record = log_.Calls("CreateCharacterRecord")[0];
  EXPECT_EQ(record.r[1], kNewModel);
  EXPECT_EQ(record.r[4], kTri + 0x10);  // the spot's triangle
  EXPECT_EQ(record.r[5], 0x34000000u);
  EXPECT_EQ(record.f[0], 0.75);
  EXPECT_EQ(ReadU8(Slot(kFree) + 6), 41u);
  EXPECT_EQ(ReadU8(Slot(kFree) + 15), 3u);

  // A body with its own head keeps head -1.
  log_.Clear();
  // A nonzero byte at +25 of the body's entry means the body needs no separate head. Nothing is
  // picked, and -1 is stored as the byte 0xFF.
  WriteU8(Entry(4) + 25, 1);
  ASSERT_EQ(Spawn(4, -1, 0).u32(), kNewPos);
  EXPECT_EQ(log_.Count("PickHeadForBody"), 0u);
  EXPECT_EQ(log_.Calls("FindSpawnSpot")[0].r[3], 0u);
  EXPECT_EQ(ReadU8(Slot(kFree) + 6), 0xFFu);
}

// Fails each step in turn: no spot means no model is made, no model means no position is taken,
// and no position means the model already made is released exactly once and nothing is linked into
// the active list.
TEST_F(SpawnBench, FailedSpawnsLeaveNothingAndGiveTheModelBackOnce) {
  spot_found_ = 0;
  EXPECT_EQ(Spawn(3, 40, 0).u32(), 0u);
  EXPECT_EQ(log_.Count("CreateCharacterModelEx"), 0u);
  spot_found_ = 1;
  model_ = 0;
  EXPECT_EQ(Spawn(3, 40, 0).u32(), 0u);
  EXPECT_EQ(log_.Count("TakeFreePosition"), 0u);
  model_ = kNewModel;
  position_ = 0;
  // Clears the earlier attempts from the log, so the counts below belong to the attempt without a
  // position.
  log_.Clear();
  EXPECT_EQ(Spawn(3, 40, 0).u32(), 0u);
  ASSERT_EQ(log_.Count("ModelRecordClearHeader"), 1u);
  EXPECT_EQ(log_.Calls("ModelRecordClearHeader")[0].r[0], kNewModel);
  EXPECT_EQ(log_.Count("ActiveListPrepend"), 0u);
}

// The spot search: the point itself, then eight candidates on a circle.
class SpotBench : public SpawnBase {
 protected:
  void SetUp() override {
    SpawnBase::SetUp();
    WriteF32(kConst4184, 2.0f);
    WriteF32(kUnplacedBase + 0x980C, 0.5f);  // step
    WriteF32(0x820019BC, 6.25f);
    // Answers -1, meaning free, at the hit whose number equals free_at_hit_. The hit is recorded
    // first, so numbering starts at 1: 1 is the point itself, 2 the first candidate, and 0 matches
    // none.
    Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t*) {
      hits_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64)});
      c.r3.s64 = hits_.size() == static_cast<size_t>(free_at_hit_) ? -1 : 0;
    });
    // Hands back a new triangle for the line's end, which must become the result's triangle when a
    // candidate is taken.
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      ++lines_;
      Store32(b, c.r3.u32, kTri + 0x20);
      c.r3.u64 = line_clear_;
    });
    Double(slots::SpawnPointHidden, [this](PPCContext& c, uint8_t*) { c.r3.u64 = hidden_; });
    // The search gets the address of the triangle word, not its value, because it replaces the
    // word when it moves the point.
    WriteU32(kTri + 0x100, kTri);
  }

  CallResult Find(uint32_t any, float heading = 0.0f) {
    return Call(slots::FindSpawnSpot, {kPoint, kTri + 0x100, 0, any}, {heading});
  }

  std::vector<std::pair<float, float>> hits_;
  int free_at_hit_ = 1;
  int lines_ = 0;
  uint32_t line_clear_ = 1;
  uint32_t hidden_ = 1;
};

// No line is tested when the original point will do, since nothing has moved.
TEST_F(SpotBench, AFreeHiddenPointIsUsedAsItIs) {
  EXPECT_EQ(Find(0).u32(), 1u);
  EXPECT_EQ(lines_, 0);
  EXPECT_EQ(ReadF32(kPoint), 1.0f);
  EXPECT_EQ(ReadU32(kTri + 0x100), kTri);
  // In plain view the point needs mode 1.
  hidden_ = 0;
  // Restarts the hit numbering; without this the next disc test would be hit 2 and would no longer
  // count as free.
  hits_.clear();
  EXPECT_EQ(Find(1).u32(), 1u);
  EXPECT_EQ(lines_, 0);
}

// A complete failure makes nine disc tests, the point and eight candidates, with one line for each
// candidate, and must leave point and triangle as they were.
TEST_F(SpotBench, SearchTriesEightCandidatesAndTakesTheFirstFreeOne) {
  free_at_hit_ = 0;  // never free
  EXPECT_EQ(Find(1).u32(), 0u);
  EXPECT_EQ(lines_, 8);
  EXPECT_EQ(hits_.size(), 9u);
  EXPECT_EQ(ReadF32(kPoint), 1.0f);
  EXPECT_EQ(ReadU32(kTri + 0x100), kTri);

  hits_.clear();
  lines_ = 0;
  // The candidate at heading 0 lies 2 units along +z, so z goes from 3 to 5 while x stays at 1.
  free_at_hit_ = 2;  // the first candidate, straight along the heading 0
  EXPECT_EQ(Find(1).u32(), 1u);
  EXPECT_EQ(ReadF32(kPoint), 1.0f);
  EXPECT_EQ(ReadF32(kPoint + 8), 5.0f);
  EXPECT_EQ(ReadU32(kTri + 0x100), kTri + 0x20);

  // Blocked lines fail their candidate before the spot test.
  hits_.clear();
  lines_ = 0;
  // The one disc test left is that of the point itself. All eight lines are still tried, so a
  // blocked line ends its candidate and not the search.
  line_clear_ = 0;
  EXPECT_EQ(Find(1).u32(), 0u);
  EXPECT_EQ(hits_.size(), 1u);
  EXPECT_EQ(lines_, 8);
}

// Checks the tests in the order they are made, cheapest first: a room whose state byte is 0 hides
// the point without a distance test, and a point beyond the view cut-off is hidden too. After that
// the answer depends on a geometric test, chosen by whether a visible rectangle was found for the
// room.
TEST_F(SpawnBench, HiddenSpotTests) {
  uint32_t in_view_ = 1, room_entry_ = 0, seen_ = 1;
  WriteU8(kTri + 3, 7);
  // The triangle's byte at +3 is the room number, and it selects one of the 156-byte room records.
  const uint32_t room_state = 0x82F6D980 + 156 * 7;
  WriteF32(0x82000B7C, 1.5f);
  auto& distance = Double(slots::WithinViewCutoff, [&](PPCContext& c, uint8_t*) { c.r3.u64 = in_view_; });
  auto& room = Double(slots::GetVisibleRoomRect, [&](PPCContext& c, uint8_t*) { c.r3.u64 = room_entry_; });
  auto& frustum = Double(slots::PlaneSideTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = seen_; });
  auto& rect = Double(slots::ClosestPointsBetweenSegments, [&](PPCContext& c, uint8_t*) { c.r3.u64 = seen_; });
  WriteU8(room_state, 0);
  EXPECT_EQ(Call(slots::SpawnPointHidden, {kPoint, kTri}).u32(), 1u);
  EXPECT_EQ(distance.count(), 0u);
  WriteU8(room_state, 1);
  in_view_ = 0;
  EXPECT_EQ(Call(slots::SpawnPointHidden, {kPoint, kTri}).u32(), 1u);
  in_view_ = 1;
  // With no rectangle for the room, the point is tested against the view with a margin of 1.5, and
  // being seen makes it not hidden.
  EXPECT_EQ(Call(slots::SpawnPointHidden, {kPoint, kTri}).u32(), 0u);
  EXPECT_EQ(frustum.count(), 1u);
  EXPECT_EQ(frustum.last().f[0], 1.5);
  room_entry_ = 1;
  seen_ = 0;
  EXPECT_EQ(Call(slots::SpawnPointHidden, {kPoint, kTri}).u32(), 1u);
  ASSERT_EQ(rect.count(), 1u);
  // The rectangle test must get the same buffer that the room lookup was given to fill.
  EXPECT_EQ(rect.last().r[2], room.last().r[1]);
}

// Guards of the stage's set-up.
class GuardBench : public SpawnBench {
 protected:
  static constexpr uint32_t kSetup = 0x33005000;

  void SetUp() override {
    SpawnBench::SetUp();
    WriteF32(kPlacementTolerance, 0.25f);
    WriteF32(kSetupHearingScale, 0.5f);
    // Pad 2 of the table, 44 bytes to a record: the facing starts at +24, and the triangle word is
    // at +40.
    const uint32_t pad = kPads + 44 * 2;
    WriteF32(pad + 24, 1.0f);
    WriteF32(pad + 32, 0.0f);
    WriteU32(pad + 40, kTri);
    WriteU16(kSetup + 4, 77);   // id
    WriteU16(kSetup + 6, 2);    // pad
    WriteU16(kSetup + 8, 3);    // body
    WriteU16(kSetup + 10, 12);  // list id
    WriteU16(kSetup + 12, 9);
    WriteU16(kSetup + 14, 8);
    WriteU16(kSetup + 16, 10);
    WriteU16(kSetup + 18, 30);
    WriteU16(kSetup + 20, 0x000C);
    WriteU16(kSetup + 22, 40);
    // The guard's record address is written here on success, so a marker that survives shows that
    // no guard was made.
    WriteU32(kSetup + 24, 0xEEEEEEEE);
    // The ground lookup returns its triangle through r7. It differs from the pad's own triangle,
    // which shows which of the two the new record gets.
    Double(slots::PlacementGroundLookup, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r7.u32, kTri + 0x30);
      c.r3.u64 = ground_;
    });
    Double(slots::TileDebugLabel);
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.125; });
    // Builds the list address from the id, so id 12 can be recognised in the record's arguments.
    Double(slots::FindAiList, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x34000000 + c.r3.u32; });
    print_ = &Double(slots::CrtDebugPrint);
    Double(slots::ActiveListAppend);
  }

  CallResult Guard() { return Call(slots::SpawnGuardFromSetup, {kStage, kSetup, 4}); }
  static constexpr uint32_t kStage = 9;

  uint32_t ground_ = 1;
  CallRecorder* print_ = nullptr;
};

// The id 77 from the set-up must replace the running number 5000. Hearing is scaled, 10 x 0.5 = 5,
// while the 30 at +18 is stored as a plain float.
TEST_F(GuardBench, GuardTakesTheSetUpIdAndFields) {
  WriteU32(kNextCharacterIdWord, 5000);
  // The heading comes from the pad's facing x and z, its y between them.
  const uint32_t pad = kPads + 44 * 2;
  WriteF32(pad + 24, 0.6f);
  // A large y that would show up in the recorded angle arguments if the wrong component were used.
  WriteF32(pad + 28, 9.0f);
  WriteF32(pad + 32, -0.8f);
  auto& heading = Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.125; });
  Guard();
  ASSERT_EQ(heading.count(), 1u);
  EXPECT_EQ(heading.last().f[0], 0.6f);
  EXPECT_EQ(heading.last().f[1], -0.8f);
  const uint32_t r = Slot(kFree);
  EXPECT_EQ(ReadU32(kSetup + 24), r);
  EXPECT_EQ(ReadU16(r), 77u);
  EXPECT_EQ(ReadF32(r + 236), 5.0f);
  EXPECT_EQ(ReadF32(r + 208), 30.0f);
  EXPECT_EQ(ReadU16(r + 276), 9u);
  EXPECT_EQ(ReadU16(r + 278), 8u);
  EXPECT_EQ(ReadU8(r + 6), 40u);
  EXPECT_EQ(ReadU8(r + 15), 3u);
  EXPECT_EQ(ReadU32(r + 20) & 0x12, 0x12u);
  const auto record = log_.Calls("CreateCharacterRecord")[0];
  EXPECT_EQ(record.r[4], kTri + 0x30);
  EXPECT_EQ(record.r[5], 0x34000000u + 12);
  EXPECT_EQ(record.f[0], 0.125);
  EXPECT_EQ(log_.Calls("CreateCharacterModelEx")[0].r[2], 0x000Cu);
}

// Body 0xFFFF means the stage's random pick: entry 1 of the list {6, 4} is body 4, and both guards
// get it because the pick is stored and not drawn for each guard. Body 4 has its own head, so the
// set-up's head 40 gives way to -1.
TEST_F(GuardBench, RandomBodiesAreTheStagesPickAndBuiltInHeadsAreNone) {
  WriteU16(kSetup + 8, 0xFFFF);
  WriteU32(kRandomBodyList, 6);
  WriteU32(kRandomBodyList + 4, 4);
  WriteU32(kRandomBodyCountWord, 2);
  WriteU32(kRandomBodyPickWord, 1);
  WriteU8(Entry(4) + 25, 1);
  Guard();
  Guard();
  const auto ex = log_.Calls("CreateCharacterModelEx");
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].r[0], 4u);
  EXPECT_EQ(ex[1].r[0], 4u);
  EXPECT_EQ(static_cast<int32_t>(ex[0].r[1]), -1);

  // An empty random-body list creates no guard.
  WriteU32(kRandomBodyCountWord, 0);
  // The earlier guards overwrote this word, so the marker has to be put back before the check that
  // nothing is written.
  WriteU32(kSetup + 24, 0xEEEEEEEE);
  Guard();
  EXPECT_EQ(log_.Calls("CreateCharacterModelEx").size(), 2u);
  EXPECT_EQ(ReadU32(kSetup + 24), 0xEEEEEEEEu);
}

TEST_F(GuardBench, NoGroundPrintsAndCreatesNothing) {
  ground_ = 0;
  Guard();
  ASSERT_EQ(print_->count(), 1u);
  // The printed 5 is one above the 4 passed to the spawn, and 78 is one above the set-up's id 77.
  EXPECT_EQ(print_->last().r[1], 5u);
  EXPECT_EQ(print_->last().r[2], 78u);
  EXPECT_EQ(log_.Count("CreateCharacterModelEx"), 0u);
  EXPECT_EQ(ReadU32(kSetup + 24), 0xEEEEEEEEu);
}

// The commands, run by the interpreter.
class SpawnCommandsBench : public SpawnBench {
 protected:
  // Runs one command and tells whether it jumped to label 9. Falling through stores 1 in counter_b
  // and a jump stores 2; the yield after the first store keeps the fall-through path from running
  // on into the label. The command's last operand must therefore be B(9).
  bool Jumps(uint8_t byte, std::initializer_list<AiOperand> operands) {
    AiList l;
    l.Cmd(byte, operands).Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
    Give(0, l);
    Chr(0).counter_b = 0;
    Run(0);
    return Chr(0).counter_b == 2;
  }
};

TEST_F(SpawnCommandsBench, SpawnAtPadResolvesThePadAndItsHeading) {
  AddList(12, AiList().End());
  // Mixes the two arguments with different weights, so swapped or missing ones give another
  // heading: 0.5 + 10 x 0.25 = 3.
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = c.f1.f64 + 10 * c.f2.f64; });
  Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 9000 ? 3 : c.r4.u32; });
  const uint32_t pad = kPads + 44 * 3;
  WriteF32(pad + 24, 0.5f);
  WriteF32(pad + 32, 0.25f);
  WriteU32(pad + 40, kTri);
  auto& spawn = Double(slots::SpawnCharacterAt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  EXPECT_TRUE(Jumps(0xBD, {B(3), B(0xFF), W(9000), W(12), D(0x10), B(9)}));
  const auto s = spawn.last();
  EXPECT_EQ(s.r[0], 3u);
  EXPECT_EQ(static_cast<int32_t>(s.r[1]), -1);
  EXPECT_EQ(s.r[2], pad);
  EXPECT_EQ(s.r[3], kTri);
  EXPECT_EQ(s.r[5], kListArea);  // the list of id 12
  EXPECT_EQ(s.r[6], 0x10u);
  EXPECT_EQ(s.f[0], 3.0);
  // When the spawn returns 0 the same command must not jump, which lets a script react to a failed
  // spawn.
  DoubleReturning(slots::SpawnCharacterAt, 0);
  EXPECT_FALSE(Jumps(0xBD, {B(3), B(0xFF), W(9000), W(12), D(0x10), B(9)}));
}

// A pad number outside the pad table (an own pad never set, a number past
// the table's end) spawns no one; the table's last pad is used.
TEST_F(SpawnCommandsBench, SpawnAndTeleportToNoPadDoNothing) {
  AddList(12, AiList().End());
  int32_t own_pad = -1;
  // Operand 9000 stands for the character's own pad, whose value the cases change; other numbers
  // pass through unchanged.
  Double(slots::AiPadNumber, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 9000 ? own_pad : c.r4.u32; });
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  auto& spawn = Double(slots::SpawnCharacterAt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Chr(1).position = kBody;
  auto& enabled = Double(slots::SetPositionEnabled);
  Double(slots::ModelSetRootAngle);
  Double(slots::ModelSetRootPosition);
  Double(slots::PositionRefreshAfterMove);
  // With eight pads, 7 is the last valid number and 8 the first refused. The own pad of -1 covers
  // the negative side, which an upper bound alone would let through if compared as signed.
  const struct {
    int32_t own;
    uint16_t operand;
    bool placed;
  } cases[] = {{-1, 9000, false}, {0, 9000, true}, {0, kPadCount - 1, true}, {0, kPadCount, false}, {0, 9999, false}};
  for (const auto& k : cases) {
    own_pad = k.own;
    // The recorders keep counting over all cases, so each case compares against the counts from
    // before its commands.
    const uint32_t spawns = spawn.count(), moves = enabled.count();
    EXPECT_EQ(Jumps(0xBD, {B(3), B(0xFF), W(k.operand), W(12), D(0), B(9)}), k.placed) << k.operand;
    EXPECT_EQ(spawn.count() - spawns, k.placed ? 1u : 0u) << k.operand;
    if (k.placed) {
      EXPECT_EQ(spawn.last().r[2], kPads + 44 * (k.operand == 9000 ? 0u : k.operand));
    }
    EXPECT_EQ(Jumps(0xD9, {B(2), W(k.operand), B(9)}), k.placed) << k.operand;
    // A teleport that goes through switches the position off and on, which makes two calls; a
    // refused pad must make none.
    EXPECT_EQ(enabled.count() - moves, k.placed ? 2u : 0u) << k.operand;
  }
}

// The place comes from the referenced character: its coordinates at +12, its triangle at +24 and
// its model's heading. With the flag set, the command gives up before it calls the spawn, so the
// count stays at 1.
TEST_F(SpawnCommandsBench, SpawnAtACharacterRefusesWhereFlagEightIsSet) {
  auto& spawn = Double(slots::SpawnCharacterAt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  Chr(1).position = 0x33006000;
  WriteU32(0x33006000 + 24, kTri);
  EXPECT_TRUE(Jumps(0xBE, {B(3), B(5), B(2), W(99), D(0), B(9)}));
  EXPECT_EQ(spawn.last().r[2], 0x33006000u + 12);
  EXPECT_EQ(spawn.last().r[3], kTri);
  EXPECT_EQ(spawn.last().f[0], 1.5);
  Chr(1).flags20 = kCharNoSpawnHere;
  EXPECT_FALSE(Jumps(0xBE, {B(3), B(5), B(2), W(99), D(0), B(9)}));
  EXPECT_EQ(spawn.count(), 1u);
}

// The first clone of character 2 gets id 10002. The second finds that id in use and keeps the 5005
// it was placed with, so ids stay unique. Without the may-be-cloned flag no spawn is attempted.
TEST_F(SpawnCommandsBench, CloneTakesIdPlusTenThousandOnlyOnce) {
  Chr(1).flags20 = kCharMayBeCloned;
  Chr(1).body = 6;
  Chr(1).position = 0x33006000;
  Double(slots::ModelRootStateValue);
  uint32_t next = 4;
  auto& spawn = Double(slots::SpawnCharacterAt, [&](PPCContext& c, uint8_t* b) {
    // The copy lands in the next slot with a placement id.
    const uint32_t pos = 0x33007000 + 0x100 * next;
    Store32(b, pos + 8, Slot(next));
    // The model word marks the copy's slot as used, so the search for id 10002 can find it when
    // the second clone is made.
    Store32(b, Slot(next) + 28, kNewModel);
    Store16(b, Slot(next), static_cast<uint16_t>(5000 + next));
    ++next;
    c.r3.u64 = pos;
  });
  EXPECT_TRUE(Jumps(0xC1, {B(2), W(99), B(9)}));
  EXPECT_EQ(spawn.last().r[0], 6u);
  EXPECT_EQ(static_cast<int32_t>(spawn.last().r[1]), -1);
  EXPECT_EQ(ReadU16(Slot(4)), 10002u);
  EXPECT_TRUE(Jumps(0xC1, {B(2), W(99), B(9)}));
  EXPECT_EQ(ReadU16(Slot(5)), 5005u);
  Chr(1).flags20 = 0;
  EXPECT_FALSE(Jumps(0xC1, {B(2), W(99), B(9)}));
  EXPECT_EQ(spawn.count(), 2u);
}

TEST_F(SpawnCommandsBench, TeleportMovesTheCharacterAndThePlayerOfItsBody) {
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
  const uint32_t pad = kPads + 44 * 1;
  WriteF32(pad, 4.0f);
  WriteF32(pad + 4, 5.0f);
  WriteF32(pad + 8, 6.0f);
  WriteU32(pad + 40, kTri);
  // The character stands on the player's body position, so the move has to be copied into the
  // player's record as well; otherwise the two would disagree about where the body is.
  Chr(1).position = kBody;
  Chr(1).flags20 = 0;
  std::vector<uint32_t> enabled;
  Double(slots::SetPositionEnabled, [&](PPCContext& c, uint8_t*) { enabled.push_back(c.r4.u32); });
  auto& angle = Double(slots::ModelSetRootAngle);
  Double(slots::ModelSetRootPosition);
  Double(slots::PositionRefreshAfterMove);
  EXPECT_TRUE(Jumps(0xD9, {B(2), W(1), B(9)}));
  EXPECT_EQ(enabled, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(log_.Calls("FindSpawnSpot")[0].r[3], 1u);
  EXPECT_EQ(ReadF32(kBody + 12), 9.0f);  // the spot the search gave
  // The height is the pad's own 5, because the double of the search changes x alone.
  EXPECT_EQ(ReadF32(kBody + 16), 5.0f);
  EXPECT_EQ(ReadU32(kBody + 24), kTri + 0x10);
  EXPECT_EQ(Chr(1).flags20 & kCharPutOnGround, kCharPutOnGround);
  EXPECT_EQ(angle.last().f[0], 0.5);
  EXPECT_EQ(ReadF32(kPlayer + 1460), 9.0f);
  EXPECT_EQ(ReadU32(kPlayer + 1456), kTri + 0x10);

  // A failed search must still switch the position back on, or the character would stay disabled,
  // and it must not set the put-on-ground flag.
  spot_found_ = 0;
  enabled.clear();
  Chr(1).flags20 = 0;
  EXPECT_FALSE(Jumps(0xD9, {B(2), W(1), B(9)}));
  EXPECT_EQ(enabled, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Chr(1).flags20, 0u);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

TEST_F(SpawnCommandsBench, GivenObjectsAndTheExtraObjectOfModifier28) {
  std::vector<std::pair<uint32_t, uint32_t>> made;
  Double(slots::SpawnObjectForOwnerForward, [&](PPCContext& c, uint8_t*) {
    made.push_back({c.r4.u32, c.r5.u32});
    c.r3.u64 = 1;
  });
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 1);
  // The character has no position yet, so the command falls through without making an object, even
  // with the modifier active.
  EXPECT_FALSE(Jumps(0xBF, {W(300), B(2), D(0), B(9)}));  // no position: nothing given
  EXPECT_TRUE(made.empty());
  Chr(0).position = 0x33006000;
  struct Case {
    uint32_t item;
    size_t objects;
  };
  // Items 2, 23 and 29 bring an extra object, model 211 with item 25, which is made before the
  // requested one. Item 25 itself brings no second copy, and neither do items 1 and 32.
  for (const Case& c : {Case{25, 1}, Case{2, 2}, Case{23, 2}, Case{29, 2}, Case{1, 1}, Case{32, 1}}) {
    made.clear();
    EXPECT_TRUE(Jumps(0xBF, {W(300), B(c.item), D(0x10000000), B(9)}));
    EXPECT_EQ(made.size(), c.objects) << c.item;
    EXPECT_EQ(made.back(), (std::pair<uint32_t, uint32_t>{300, c.item}));
    if (c.objects == 2) {
      EXPECT_EQ(made.front(), (std::pair<uint32_t, uint32_t>{211, 25}));
    }
  }
  // The double reports failure, so the command must not jump, although its operands were passed
  // on.
  auto& attached = Double(slots::SpawnObjectAi, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  EXPECT_FALSE(Jumps(0xC0, {W(301), D(5), B(9)}));
  EXPECT_EQ(attached.last().r[1], 301u);
  EXPECT_EQ(attached.last().r[2], 5u);
}

TEST_F(SpawnCommandsBench, DropCommandReachesTheReferencedCharacter) {
  auto& drop = Double(slots::CharacterDropAttachedObjects);
  Chr(1).position = 0x33006000;
  // Two drops are asked for but one call is recorded: reference 9 reaches no character, and the
  // script goes on past it.
  Give(0, AiList().Cmd(0x61, {B(2)}).Cmd(0x61, {B(9)}).Yield().End());
  Run(0);
  ASSERT_EQ(drop.count(), 1u);
  EXPECT_EQ(drop.last().r[0], Slot(1));
}

}  // namespace
}  // namespace tb::test
