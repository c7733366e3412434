/*
 * Runs the melee strike, the view extents of an object, the item action on use conditions and the
 * distances of a point sound against hand-built guest memory. A shared bench lays out one player,
 * and its helpers build position records and the gathered list that the strike walks. Doubles
 * replace the routines underneath, answer from tables that each test fills, and record their
 * arguments. Position records, owners and models are tied together by index, so a thing has to be
 * built before its box is set.
 */
#include <map>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "active_objects/shot_spread.h"
#include "active_objects/hand_firing.h"
#include "world_records/world_records.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/unplaced_notes.h"
#include "unplaced_values/built_in_block.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kStrikePlayer = 0x40400000;
constexpr uint32_t kStrikeOwners = 0x40410000;  // owner record n at + 0x400 n
constexpr uint32_t kStrikeBody = 0x40420000;
constexpr uint32_t kStrikeViewMatrix = 0x40420100;
constexpr uint32_t kStrikeObjects = 0x40430000;  // object record n at + 0x100 n
// A condition and its tag share one 0x40 block: the tag's last word written is at 0x20 + 12, so
// neighbouring blocks do not overlap.
constexpr uint32_t kStrikeRecords = 0x40440000;  // condition n at + 0x40 n, its tag at + 0x20

class HandStrikeBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kStrikePlayer).Slot(0).Current();
    RecordWords w{base(), kStrikePlayer};
    // Width 100, height 80, left 10 and top 20 of the view rectangle, which gives x from 10 to 110
    // and y from 20 to 100.
    w.f(4424, 100), w.f(4428, 80), w.f(4432, 10), w.f(4436, 20);
    w.u(428, kStrikeBody);
    w.u(4492, kStrikeViewMatrix);
    w.f(8252, 1), w.f(420, 2), w.f(396, 3);  // eye level 6
    WriteF32(kShotOrigin, 0.0f);
    WriteF32(kConstAD8, 1.0f);
  }
  // The index n is worked into x, triangle, owner and model, so a double that sees just one of
  // them can tell which thing is meant. Thing 3 has x 13, triangle 0x903, its owner at + 0xC00 and
  // model 0x40450003.
  uint32_t Thing(unsigned n, uint8_t type, float depth) {
    const uint32_t p = PositionAddress(static_cast<int32_t>(n));
    auto& r = View<PositionRecord>(base(), p);
    r.type = type;
    r.depth = depth;
    r.owner = kStrikeOwners + 0x400 * n;
    r.x = 10.0f + n;
    r.triangle = 0x900 + n;
    WriteU32(r.owner.get() + 28, 0x40450000 + n);  // the owner's model
    return p;
  }
  // Writes the entries in order, then a zero word, and points kGatheredEnd at that zero, one past
  // the last entry. An empty list leaves the end equal to the start. A zero may also be passed as
  // an entry, to make a hole in the middle.
  void List(std::initializer_list<uint32_t> things) {
    uint32_t at = kGatheredPositions;
    for (uint32_t t : things) WriteU32(at, t), at += 4;
    WriteU32(at, 0);
    WriteU32(kGatheredEnd, at);
  }
};

// The melee strike: box, reach and sight of each drawn character.
class MeleeStrikeTest : public HandStrikeBench {
 protected:
  void SetUp() override {
    HandStrikeBench::SetUp();
    WriteF32(kUnplacedBase + 0xE018, 30.0f);  // depth limit
    WriteF32(kUnplacedBase + 0xE01C, 2.0f);   // reach
    WriteF32(kUnplacedBase + 0xE020, 5.0f);   // long reach
    View<PositionRecord>(base(), kStrikeBody).triangle = 0x800;
    // Each row is distinct, so a wrong use of the matrix shows. The view direction (0, 0, -1)
    // becomes (0, 0, -2) through the third row; adding the row of sevens would give (7, 7, 5)
    // instead.
    const float m[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 7, 7, 7, 1};
    for (unsigned i = 0; i < 16; ++i) WriteF32(kStrikeViewMatrix + 4 * i, m[i]);
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Keyed by the address of the position record. A body without an entry reads as player 0, the
    // current player, so a test that wants another player's body must enter it.
    Double(slots::FindPlayerIndexByObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_[c.r3.u32]; });
    Double(slots::CurrentPlayerItemWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = item_word_; });
    Double(slots::ShotPlayerLeaf, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stance_; });
    // The choice is made once, here, so a derived fixture has to set real_boxes_ before it calls
    // this SetUp.
    if (!real_boxes_)
      Double(slots::ModelAxisExtent, [this](PPCContext& c, uint8_t* b) {
        // The model address picks the box and r6 the axis; the larger bound goes to the address in
        // r4 and the smaller to the one in r5.
        const Box& box = boxes_[c.r3.u32];
        StoreF32(b, c.r4.u32, box.larger[c.r6.u32]);
        StoreF32(b, c.r5.u32, box.smaller[c.r6.u32]);
      });
    // Stands in for the sight line. The word at r3 holds the start triangle on entry and the end
    // triangle on return, and the result is 0 for a blocked line and 1 for a clear one.
    line_ = &Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      line_floats_ = {c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64, c.f7.f64, c.f8.f64};
      line_mask_ = StackArgument(b, c, 10);
      EXPECT_EQ(Load32(b, c.r3.u32), 0x800u);  // starts on the body's triangle
      // The third float is the target's x, which Thing set to 10 + n, so subtracting 10 gives the
      // index back.
      const int n = static_cast<int>(c.f3.f64) - 10;
      // 0x900 + n is the target's own triangle, while 0x777 belongs to no thing: the line is then
      // clear but ends in the wrong place.
      Store32(b, c.r3.u32, blocked_[n] == 2 ? 0x777 : 0x900 + n);
      c.r3.u64 = blocked_[n] == 1 ? 0 : 1;
    });
    // Gives the direction straight ahead in view space, where the front is negative z, so no
    // spread disturbs the expected values.
    spread_ = &Double(slots::ShotEffectTransform, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 0), StoreF32(b, c.r4.u32 + 4, 0), StoreF32(b, c.r4.u32 + 8, -1);
    });
    take_hit_ = &Double(slots::CharacterTakeHit, [this](PPCContext& c, uint8_t* b) {
      // The direction is copied during the call because r5 is just an address, whose contents may
      // have changed by the time the test looks.
      directions_.push_back({LoadF32(b, c.r5.u32), LoadF32(b, c.r5.u32 + 4), LoadF32(b, c.r5.u32 + 8)});
      c.r3.u64 = take_ ? 1 : 0;
    });
    hit_sound_ = &Double(slots::PlayRandomSoundAtObject);
    swing_sound_ = &Double(slots::PlaySoundAtCurrentPlayer);
  }
  struct Box {
    float larger[3], smaller[3];
  };
  // A box around the view axis from depth `near` to `far` in front (z negative).
  void BoxAt(uint32_t thing, float near, float far, float x_low = -1, float x_high = 1) {
    boxes_[Load32(base(), Load32(base(), thing + 8) + 28)] = {{x_high, 1, -near}, {x_low, -1, -far}};
  }
  // Owners in the order in which they were hit, so comparing the result checks the order of the
  // walk as well as the choice of targets.
  std::vector<uint32_t> Struck() {
    std::vector<uint32_t> out;
    for (const auto& c : take_hit_->calls) out.push_back(static_cast<uint32_t>(c.r[0]));
    return out;
  }
  std::map<uint32_t, Box> boxes_;
  std::map<uint32_t, uint32_t> players_;
  std::map<int, int> blocked_;  // 1 line blocked, 2 ends on another triangle
  uint32_t item_word_ = 0, stance_ = 2, line_mask_ = 0;
  bool take_ = true, real_boxes_ = false;
  std::vector<double> line_floats_;
  std::vector<std::vector<float>> directions_;
  CallRecorder *spread_, *line_, *take_hit_, *hit_sound_, *swing_sound_;
};

// The strike measures its targets with the object code's own box routine.
class MeleeStrikeOnModelBoxesTest : public MeleeStrikeTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which would otherwise put its double in place of the real box
    // routine.
    real_boxes_ = true;
    MeleeStrikeTest::SetUp();
    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity and box coordinates are
    // already view coordinates.
    for (unsigned k = 0; k < 16; ++k) WriteF32(kPart + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(0x82000A80, 0.0f);
    Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPart; });
  }
  // One box node, x and y -1..1, z from -far to -near.
  void ModelBox(uint32_t thing, unsigned n, float near, float far) {
    // Starts at n + 1 to keep the models clear of the matrix that fills the first 64 bytes at
    // kPart. The next line replaces the model that Thing gave the owner.
    const uint32_t model = kPart + 0x100 * (n + 1);
    WriteU32(Load32(base(), thing + 8) + 28, model);
    // The box routine follows a chain from the model's word at + 8 to the header, from there to
    // the node, and from the node's word at + 4 to the box.
    const uint32_t header = model + 0x40, node = model + 0x80, box = model + 0xC0;
    WriteU32(model + 8, header);
    WriteU32(header, node);
    WriteU8(node + 1, 10);
    WriteU32(node + 4, box);
    // Lower and upper bound for x, y and z in turn; near 0.5 and far 1.5 end the list with -1.5
    // and -0.5.
    const float b[6] = {-1, 1, -1, 1, -far, -near};
    for (unsigned k = 0; k < 6; ++k) WriteF32(box + 4 + 4 * k, b[k]);
  }
  static constexpr uint32_t kPart = 0x40460000;
};

TEST_F(MeleeStrikeOnModelBoxesTest, MeasuresEachTargetsBox) {
  const uint32_t near_one = Thing(0, kThingCharacter, 5), far_one = Thing(1, kThingCharacter, 5);
  ModelBox(near_one, 0, 0.5f, 1.5f);
  ModelBox(far_one, 1, 2.5f, 3.0f);  // past the reach of 2
  List({near_one, far_one});
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {1, 2}).stopped);
  EXPECT_EQ(Struck(), (std::vector<uint32_t>{kStrikeOwners}));
}

// One list holds a case for each reason to pass a thing over: too deep (40 against a limit of 30),
// the player's own body, off the view axis, out of reach, blocked, a line ending elsewhere, and a
// kind of thing that is not a target. Just the near character and the other player's body remain.
TEST_F(MeleeStrikeTest, StrikesEveryOtherTargetInReachAndSight) {
  const uint32_t a = Thing(0, kThingCharacter, 10), far_one = Thing(1, kThingCharacter, 40);
  const uint32_t own = Thing(2, kThingPlayerBody, 5), other = Thing(3, kThingPlayerBody, 6);
  const uint32_t beside = Thing(4, kThingCharacter, 5), beyond = Thing(5, kThingCharacter, 5);
  const uint32_t hidden = Thing(6, kThingCharacter, 5), elsewhere = Thing(7, kThingCharacter, 5);
  const uint32_t object = Thing(8, kThingObject, 5);
  players_[own] = 0, players_[other] = 1;
  for (uint32_t t : {a, far_one, own, other, hidden, elsewhere, object}) BoxAt(t, 0.5f, 1.5f);
  BoxAt(beside, 0.5f, 1.5f, 0.5f, 1.0f);  // the view axis misses it
  BoxAt(beyond, 2.5f, 3.0f);              // past the reach of 2
  blocked_[6] = 1, blocked_[7] = 2;
  // The zero after far_one is an empty entry: a, which stands before it, must still be struck.
  List({a, far_one, 0, own, other, beside, beyond, hidden, elsewhere, object});
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {1, 2}).stopped);
  // The list is walked from its end, so thing 3 is hit before thing 0.
  EXPECT_EQ(Struck(), (std::vector<uint32_t>{kStrikeOwners + 0x400 * 3, kStrikeOwners}));
  EXPECT_EQ(take_hit_->last().r[1], 15u);  // stance 2
  EXPECT_EQ(take_hit_->last().r[3], 2u);
  EXPECT_EQ(take_hit_->last().r[4], 1u);
  EXPECT_EQ(directions_.back(), (std::vector<float>{0, 0, -2}));  // turned to the world
  // The last line tested is the one to thing 0, whose x is 10; both heights are the eye level 6.
  EXPECT_EQ(line_floats_, (std::vector<double>{0, 0, 10, 0, 6, 6, 0, 1}));
  EXPECT_EQ(line_mask_, 19u);
  ASSERT_EQ(hit_sound_->count(), 2u);
  EXPECT_EQ(hit_sound_->last().r[0], 2u);
  EXPECT_EQ(hit_sound_->last().r[1], a);
  EXPECT_EQ(static_cast<int32_t>(hit_sound_->last().r[2]), -1);  // no sound set: the sound reads the low word
  EXPECT_EQ(swing_sound_->count(), 0u);

  // Item 17 in hand reaches farther.
  take_hit_->calls.clear();
  item_word_ = 17;
  // The same box was refused above: its near face at 2.5 lies past the reach of 2 but within the
  // long reach of 5.
  List({beyond});
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {0, 2}).stopped);
  EXPECT_EQ(Struck(), (std::vector<uint32_t>{kStrikeOwners + 0x400 * 5}));
}

// On the program's values the strike reaches 50 in front (item 17 twice
// that) among the things within 150 of the eye.
TEST_F(MeleeStrikeTest, OnTheProgramsValuesTheStrikeReachesFiftyAndItemSeventeenAHundred) {
  // Replaces the limits 30, 2 and 5 that SetUp wrote, so this has to come after it.
  ApplyBuiltInBlock(base());
  const uint32_t near_one = Thing(0, kThingCharacter, 60), far_one = Thing(1, kThingCharacter, 110);
  const uint32_t past = Thing(2, kThingCharacter, 150);
  BoxAt(near_one, 45.0f, 75.0f);  // its near face inside 50
  BoxAt(far_one, 55.0f, 165.0f);  // outside 50, inside 100
  BoxAt(past, 10.0f, 290.0f);     // within any reach, but not nearer than 150
  List({near_one, far_one, past});
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {1, 2}).stopped);
  EXPECT_EQ(Struck(), (std::vector<uint32_t>{kStrikeOwners}));
  take_hit_->calls.clear();
  item_word_ = 17;
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {1, 2}).stopped);
  // With item 17 both characters are in reach and the farther one comes first, as the later entry.
  // The third stays out on depth alone, since 150 is not below 150.
  EXPECT_EQ(Struck(), (std::vector<uint32_t>{kStrikeOwners + 0x400, kStrikeOwners}));
}

TEST_F(MeleeStrikeTest, StanceGivesTheKindAndAMissWithItemOneSounds) {
  const uint32_t a = Thing(0, kThingCharacter, 10);
  BoxAt(a, 0.5f, 1.5f);
  List({a});
  for (auto [stance, kind] : {std::pair{1u, 200u}, std::pair{0u, 201u}}) {
    stance_ = stance;
    ASSERT_FALSE(Call(slots::HandMeleeStrike, {0, 1}).stopped);
    EXPECT_EQ(take_hit_->last().r[1], kind);
  }
  EXPECT_EQ(swing_sound_->count(), 0u);

  // The hit not taken, or nothing in reach: item 1 plays its swing, item 2 is silent.
  take_ = false;
  WriteU32(0x83064DE0, 0xA0D10);
  WriteU32(kEffectsBankWord, 0xBA4C);
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {0, 1}).stopped);
  ASSERT_EQ(swing_sound_->count(), 1u);
  EXPECT_EQ(swing_sound_->last().r[0], 0xA0D10u);
  EXPECT_EQ(swing_sound_->last().r[1], 105u);
  EXPECT_EQ(swing_sound_->last().r[2], 0u);
  EXPECT_EQ(swing_sound_->last().r[3], 0xBA4Cu);
  List({});
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {0, 2}).stopped);
  EXPECT_EQ(swing_sound_->count(), 1u);
  ASSERT_FALSE(Call(slots::HandMeleeStrike, {0, 1}).stopped);
  EXPECT_EQ(swing_sound_->count(), 2u);
  // Both hit sounds come from the two stances above; none of the later strikes landed.
  EXPECT_EQ(hit_sound_->count(), 2u);
}

// A firing hand with item 1 or 2 swings with its own hand and code.
TEST_F(MeleeStrikeTest, FiringHandSwingsItsItem) {
  const uint32_t a = Thing(0, kThingCharacter, 10);
  BoxAt(a, 0.5f, 1.5f);
  List({a});
  WriteU32(kStrikePlayer + 2336 + 936 + 8, 2);
  WriteU8(kStrikePlayer + 2336 + 936 + 20, 1);
  ASSERT_FALSE(Call(slots::HandFireStep, {1}).stopped);
  ASSERT_EQ(take_hit_->count(), 1u);
  EXPECT_EQ(take_hit_->last().r[3], 2u);
  EXPECT_EQ(spread_->last().r[2], 1u);
}

TEST_F(HandStrikeBench, ViewExtentsOfAnObjectInFrontOfTheView) {
  const uint32_t pos = Thing(0, kThingObject, 5), object = kStrikeObjects, matrix = 0x40460000;
  View<PositionRecord>(base(), pos).owner = object;
  View<PositionRecord>(base(), pos).flags = kPositionFlagDrawn;
  WriteU32(object + kObjModelRecord, 0x40470000);
  Double(slots::ModelRootMatrix, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x40470000u);
    c.r3.u64 = matrix;
  });
  auto& extent = Double(slots::ModelAxisExtent, [](PPCContext& c, uint8_t* b) {
    // Axis 0 gives 2 and -2, axis 1 gives 3 and -3, so a swapped axis or bound shows up in the
    // output.
    StoreF32(b, c.r4.u32, 2.0f + c.r6.u32), StoreF32(b, c.r5.u32, -2.0f - c.r6.u32);
  });
  WriteF32(matrix + 48, 3), WriteF32(matrix + 52, 4), WriteF32(matrix + 56, -9);
  const uint32_t out = 0x40480000;
  EXPECT_EQ(Call(slots::ObjectViewExtents, {pos, out, out + 12, out + 20}).u32(), 1u);
  // The origin taken from the matrix comes first, then the smaller and larger x at + 12 and + 16,
  // then the same pair for y at + 20 and + 24.
  const float expected[] = {3, 4, -9, -2, 2, -3, 3};
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(ReadF32(out + 4 * i), expected[i]) << i;
  EXPECT_EQ(extent.calls[0].r[1], out + 16u);  // larger at +4
  EXPECT_EQ(extent.calls[1].r[3], 1u);

  WriteF32(matrix + 56, 0);  // at the view origin: not in front
  WriteF32(out, 77);
  EXPECT_EQ(Call(slots::ObjectViewExtents, {pos, out, out + 12, out + 20}).u32(), 0u);
  // Depth is stored before the test that refuses the object, x and y after it: + 8 changes from -9
  // to 0 while the 77 at the start survives.
  EXPECT_EQ(ReadF32(out + 8), 0.0f);
  EXPECT_EQ(ReadF32(out), 77.0f);
  View<PositionRecord>(base(), pos).flags = 0;
  WriteF32(matrix + 56, -9);
  EXPECT_EQ(Call(slots::ObjectViewExtents, {pos, out, out + 12, out + 20}).u32(), 0u);
  // The count is still the two calls of the first run, so neither refused object was measured.
  EXPECT_EQ(extent.count(), 2u);
}

TEST_F(HandStrikeBench, ItemActionCompletesConditionsWhoseObjectIsSeenWhole) {
  // View rectangle: x in (10, 110), y in (20, 100).
  struct Case {
    const char* what;
    uint32_t done, state, drawn;
    float depth;
    uint32_t intact, extents;
    float ax, ay, bx, by;
    uint32_t expected;
  };
  // Each row after the first changes one thing from the row that succeeds. The borders are
  // exclusive: a corner at x 10, x 110 or y 20 already fails. A condition that is done keeps its 2
  // rather than being set to 1.
  const Case cases[] = {
      {"seen whole", 0, 0x10, 1, 5, 1, 1, 20, 90, 100, 30, 1},
      {"already done", 2, 0x10, 1, 5, 1, 1, 20, 90, 100, 30, 2},
      {"not tagged", 0, 0x00, 1, 5, 1, 1, 20, 90, 100, 30, 0},
      {"not drawn", 0, 0x10, 0, 5, 1, 1, 20, 90, 100, 30, 0},
      {"behind the view", 0, 0x10, 1, -1, 1, 1, 20, 90, 100, 30, 0},
      {"destroyed", 0, 0x10, 1, 5, 0, 1, 20, 90, 100, 30, 0},
      {"no extents", 0, 0x10, 1, 5, 1, 0, 20, 90, 100, 30, 0},
      {"touches the left border", 0, 0x10, 1, 5, 1, 1, 10, 90, 100, 30, 0},
      {"sticks out at the bottom", 0, 0x10, 1, 5, 1, 1, 20, 101, 100, 30, 0},
      {"sticks out at the right", 0, 0x10, 1, 5, 1, 1, 20, 90, 110, 30, 0},
      {"touches the top", 0, 0x10, 1, 5, 1, 1, 20, 90, 100, 20, 0},
  };
  const unsigned n = sizeof cases / sizeof cases[0];
  std::map<uint32_t, const Case*> by_object;
  uint32_t previous = 0;
  for (unsigned i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const uint32_t cond = kStrikeRecords + 0x40 * i, tag = cond + 0x20, object = kStrikeObjects + 0x100 * i;
    const uint32_t pos = PositionAddress(static_cast<int32_t>(i));
    WriteU32(cond + 4, 0xABC0000 + 100 + i);  // only the low 16 bits name the tag
    WriteU32(cond + 8, c.done);
    // Conditions are chained through + 12, newest first, and tags through + 8 from kTagListWord,
    // so each pass puts its records at the head of both lists.
    WriteU32(cond + 12, previous);
    previous = cond;
    WriteU16(tag + 4, static_cast<uint16_t>(100 + i));
    WriteU32(tag + 8, ReadU32(kTagListWord));
    WriteU32(kTagListWord, tag);
    WriteU32(tag + 12, object);
    WriteU32(object + kObjState, c.state);
    WriteU32(object + kObjPosition, pos);
    View<PositionRecord>(base(), pos).flags = c.drawn ? kPositionFlagDrawn : 0;
    View<PositionRecord>(base(), pos).depth = c.depth;
    View<PositionRecord>(base(), pos).owner = object;
    by_object[object] = &c;
  }
  WriteU32(kUseConditionListWord, previous);
  // A condition whose tag is missing is passed over.
  WriteU32(kStrikeRecords + 0x40 * n + 4, 999);
  WriteU32(kStrikeRecords + 0x40 * n + 12, previous);
  WriteU32(kUseConditionListWord, kStrikeRecords + 0x40 * n);

  Double(slots::ObjectStateTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = by_object[c.r3.u32]->intact; });
  // Carries the object from the extents double to the projection double, which looks up its
  // corners by it; the extents call therefore has to come first for each object.
  uint32_t seen = 0;
  Double(slots::ObjectViewExtents, [&](PPCContext& c, uint8_t* b) {
    seen = Load32(b, c.r3.u32 + 8);
    c.r3.u64 = by_object[seen]->extents;
  });
  Double(slots::ProjectExtentToScreen, [&](PPCContext& c, uint8_t* b) {
    const Case& k = *by_object[seen];
    StoreF32(b, c.r6.u32, k.ax), StoreF32(b, c.r6.u32 + 4, k.ay);
    StoreF32(b, c.r7.u32, k.bx), StoreF32(b, c.r7.u32 + 4, k.by);
  });
  ASSERT_FALSE(Call(slots::HandItemAction).stopped);
  for (unsigned i = 0; i < n; ++i) EXPECT_EQ(ReadU32(kStrikeRecords + 0x40 * i + 8), cases[i].expected) << cases[i].what;
}

TEST_F(HandStrikeBench, SoundVolumeUsesTheTwoDistances) {
  WriteF32(kUnplacedBase + 0xE024, 3.0f);
  WriteF32(kUnplacedBase + 0xE028, 40.0f);
  // An odd result, so the test can see that the step's answer is handed back unchanged.
  auto& step = Double(slots::ObjectProximityStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1234; });
  EXPECT_EQ(Call(slots::ObjectStepWithConstantsB, {0x40490000}).u32(), 0x1234u);
  EXPECT_EQ(step.last().r[0], 0x40490000u);
  EXPECT_EQ(step.last().f[0], 3.0);
  EXPECT_EQ(step.last().f[1], 40.0);
}

// On a player's copy its own distances read 0: a point sound fades over the
// door sounds' distances instead of playing at full volume anywhere.
TEST_F(HandStrikeBench, WithoutItsDistancesAPointSoundFadesOverTheDoorSoundsDistances) {
  UnplacedNotes notes;
  WriteF32(kConst45B8, 5.0f);
  WriteF32(kConst45BC, 50.0f);
  auto& step = Double(slots::ObjectProximityStep);
  Call(slots::ObjectStepWithConstantsB, {0x40490000});
  EXPECT_EQ(step.last().f[0], 5.0);
  EXPECT_EQ(step.last().f[1], 50.0);
  EXPECT_EQ(notes.About("kSoundFarDistance"),
            "kSoundNearDistance, kSoundFarDistance read 0: a point sound fades over a door sound's distances");
}

}  // namespace
}  // namespace tb::test
