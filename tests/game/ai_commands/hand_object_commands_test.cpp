/*
 * Runs short AI command lists against hand, object, pad and player records written straight into
 * memory, then checks the fields a command changed or the calls it made. The fixture makes tag 5
 * the one object that exists and puts its position record behind the word at +16. RunList closes a
 * list with a yield and runs it; Jumps tells whether a condition takes its branch. Some tests
 * double the callees to check arguments and order, others keep the real routines to check what
 * they produce together.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "active_objects/active_objects.h"
#include "player_hands/player_hands.h"
#include "world_records/world_records.h"
#include "ai_bench.h"
#include "ai_commands/view_mission_globals.h"
#include "core_matrix/matrix.h"
#include "game_frame/game_frame.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/item_table_builder.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "game_state.h"

namespace tb::test {
namespace {

class HandObjectCommandsTest : public AiBench {
 protected:
  static constexpr uint32_t kTagged = 0x32600000;
  static constexpr uint32_t kTaggedPosition = 0x32601000;
  static constexpr uint32_t kLink = 0x32602000;
  static constexpr uint32_t kRoomA = 0x32603000, kRoomB = 0x32603100, kRoomC = 0x32603200;
  static constexpr uint32_t kPads = 0x32610000;
  static constexpr uint32_t kPath = 0x32620000;

  void SetUp() override {
    AiBench::SetUp();
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kTagged + 16, kTaggedPosition);
    Double(slots::TaggedObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 5 ? kTagged : 0; });
    // The body is read from the player record at call time, so a test takes the body away by
    // writing 0 to +428.
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kPlayer + 428); });
  }

  // Replaces a routine with one that appends its name and its first one or two arguments, in
  // decimal, to the shared string. Several slots traced into one string show the order between
  // them, which separate recorders would not.
  void Trace(rex::GuestFunctionSlot& slot, const std::string& name, bool two_arguments) {
    Double(slot, [this, name, two_arguments](PPCContext& c, uint8_t*) {
      trace += name + "(" + std::to_string(c.r3.u32);
      if (two_arguments) trace += "," + std::to_string(c.r4.u32);
      trace += ") ";
    });
  }
  void RunList(AiList l) {
    Give(0, l.Yield().End());
    Run();
  }

  std::string trace;
};

// Commands 0xCB and 0xCC belong to kind 39 and 0xCD to kind 40. On the other kind they leave the
// record as it was but still step over their operands.
TEST_F(HandObjectCommandsTest, OwnerFieldsOnlyOfTheirKind) {
  const uint32_t path_table = 0x32621000;
  // One table entry: a pointer in its first word and the number 6 at +4. The command finds the
  // entry by that number and stores the entry's own address, not the pointer in it.
  WriteU32(kStagePathsWord, path_table);
  WriteU32(path_table, kPath);
  WriteU8(path_table + 4, 6);
  struct Case {
    const char* what;
    uint8_t kind;  // 0: a character runs the list
    AiList list;
    uint32_t field;
    uint32_t expected;
  } cases[] = {
      {"path", kAiObjectKindA, AiList().Cmd(0xCB, {B(6)}), 176, path_table},
      {"path position", kAiObjectKindA, AiList().Cmd(0xCB, {B(6)}), 180, 0},
      {"absent path", kAiObjectKindA, AiList().Cmd(0xCB, {B(7)}), 176, 0},
      {"path on kind 40", kAiObjectKindB, AiList().Cmd(0xCB, {B(6)}), 176, 0x11},
      {"pair P", kAiObjectKindA, AiList().Cmd(0xCC, {W(0xFFFF), W(3)}), 160, 0x477FFF00},  // 65535.0f
      {"pair Q", kAiObjectKindA, AiList().Cmd(0xCC, {W(0xFFFF), W(3)}), 164, 0x40400000},
      {"pair on kind 40", kAiObjectKindB, AiList().Cmd(0xCC, {W(1), W(3)}), 160, 0x11},
      {"second pair P", kAiObjectKindB, AiList().Cmd(0xCD, {W(2), W(4)}), 144, 0x40000000},
      {"second pair Q", kAiObjectKindB, AiList().Cmd(0xCD, {W(2), W(4)}), 148, 0x40800000},
      {"second pair on kind 39", kAiObjectKindA, AiList().Cmd(0xCD, {W(2), W(4)}), 144, 0x11},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 0x11 marks a word that was not written. It tells a refused command, where 0x11 stays, from
    // an absent path, which stores 0.
    for (uint32_t f = 144; f <= 180; f += 4) WriteU32(kObject + f, 0x11);
    GiveObject(c.kind, c.list.Cmd(0x02, {B(1)}).Yield().End());
    RunObject();
    EXPECT_EQ(ReadU32(kObject + c.field), c.expected);
    // here() is past the end byte, so one less is the offset just behind the yield: 2 + 2 + 1 = 5
    // in the path cases.
    EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), c.list.here() - 1);  // advanced to the yield
  }
  // A character's list only steps over them.
  RunList(AiList().Cmd(0xCB, {B(6)}).Cmd(0xCC, {W(1), W(1)}).Cmd(0xCD, {W(1), W(1)}).Cmd(0x86, {B(3)}));
  EXPECT_EQ(Chr().counter_b, 3);
}

// With the player's real counts: the pool of the type and the rounds of the
// hands that use it, and the statistics counter +108.
TEST_F(HandObjectCommandsTest, AmmoAndCounterConditionsReadThePlayer) {
  ItemTableBuilder items(base());
  items.Ammo(0, 0).Ammo(10, 1).Ammo(11, 2);
  WriteU32(kPlayer + 4580 + 4, 2);  // type 1 in the pool
  WriteU32(kPlayer + 2336 + 8, 10);
  WriteU32(kPlayer + 2336 + 52, 3);
  WriteU32(kPlayer + 2336 + 936 + 8, 11);  // another type: not counted
  WriteU32(kPlayer + 2336 + 936 + 52, 7);
  // Type 1 has 2 in the pool plus 3 in the first hand, 5 in all. The command jumps when that is
  // below the operand, so 6 jumps and 5 does not. With the second hand's 7 rounds added the total
  // would be 12 and neither would jump.
  EXPECT_TRUE(Jumps(0xE2, {B(1), B(6), B(9)}));
  EXPECT_FALSE(Jumps(0xE2, {B(1), B(5), B(9)}));
  WriteU32(0x82F1FAB0 + 108, 4);  // player 0's counter 27
  EXPECT_TRUE(Jumps(0xF7, {B(3), B(9)}));
  EXPECT_FALSE(Jumps(0xF7, {B(4), B(9)}));
}

// The comparisons are signed. Height 0xFFFF is -1, and 10 is not below it, while an unsigned read
// would give 65535 and jump. The player count 0x80 is -128 and the ammo amount 0xFF is -1 in the
// same way.
TEST_F(HandObjectCommandsTest, ConditionsOnThePlayerAndValues) {
  // The doubles capture these by reference, so a case can change an answer through its set
  // function. Nothing puts the value back, so the case that changes the counter has to follow the
  // other counter cases.
  uint32_t players = 2, ammo = 5, counter = 10;
  CallRecorder& ammo_types = Double(slots::AiHandItemQuery, [&](PPCContext& c, uint8_t*) { c.r3.u64 = ammo; });
  Double(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  Double(slots::GetStatisticsWord108, [&](PPCContext& c, uint8_t*) { c.r3.u64 = counter; });
  WriteF32(kBody + 16, 10.0f);
  struct Case {
    const char* what;
    std::function<void()> set;
    uint8_t byte;
    std::vector<AiOperand> operands;
    bool jumps;
  } cases[] = {
      {"body below", [] {}, 0xD6, {W(11), B(9)}, true},
      {"body level", [] {}, 0xD6, {W(10), B(9)}, false},
      {"negative height", [] {}, 0xD6, {W(0xFFFF), B(9)}, false},
      {"fewer players", [] {}, 0xE1, {B(3), B(9)}, true},
      {"as many players", [] {}, 0xE1, {B(2), B(9)}, false},
      {"count -128", [] {}, 0xE1, {B(0x80), B(9)}, false},
      {"ammo below", [] {}, 0xE2, {B(1), B(6), B(9)}, true},
      {"ammo enough", [] {}, 0xE2, {B(1), B(5), B(9)}, false},
      {"ammo amount negative", [] {}, 0xE2, {B(1), B(0xFF), B(9)}, false},
      {"zero", [] {}, 0xF2, {B(0), B(9)}, true},
      {"not zero", [] {}, 0xF2, {B(0x80), B(9)}, false},
      {"counter above", [] {}, 0xF7, {B(9), B(9)}, true},
      {"counter equal", [] {}, 0xF7, {B(10), B(9)}, false},
      {"counter negative", [&] { counter = 0xFFFFFFFF; }, 0xF7, {B(0), B(9)}, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    AiList l;
    switch (c.operands.size()) {
      case 2: l.Cmd(c.byte, {c.operands[0], c.operands[1]}); break;
      default: l.Cmd(c.byte, {c.operands[0], c.operands[1], c.operands[2]}); break;
    }
    // Falling through sets the counter to 1 and yields ahead of label 9, while the branch lands on
    // the label and sets 2. Without the first yield both ways would end at 2.
    l.Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
    Give(0, l);
    Run();
    EXPECT_EQ(Chr().counter_b == 2, c.jumps);
  }
  // Ammo types are signed (the query reads the register's low word).
  RunList(AiList().Cmd(0xE2, {B(0xFE), B(1), B(9)}).Label(9));
  EXPECT_EQ(static_cast<int32_t>(ammo_types.last().r[0]), -2);
  // No body: the height test fails.
  WriteU32(kPlayer + 428, 0);
  EXPECT_FALSE(Jumps(0xD6, {W(11), B(9)}));
}

TEST_F(HandObjectCommandsTest, HandsInOrder) {
  Trace(slots::HandStartAction, "start", true);
  Trace(slots::ChangeHandItem, "change", true);
  Trace(slots::HandResetState, "reset", false);
  // The operand goes to hand 0 alone; hand 1 gets item 0 from the same command. So 0xE3 with 12
  // gives start(0,12) and then start(1,0).
  RunList(AiList().Cmd(0xE3, {B(0)}).Cmd(0xE3, {B(12)}).Cmd(0xE4, {B(0)}).Cmd(0xE4, {B(7)}).Cmd(0xED));
  EXPECT_EQ(trace,
            "start(0,0) start(1,0) start(0,12) start(1,0) change(0,0) change(1,0) change(0,7) change(1,0) "
            "reset(0) reset(1) ");

  CallRecorder& blend = Double(slots::BlendViewRange);
  WriteF32(kUnitLevel, 0.75f);
  RunList(AiList().Cmd(0xE9));
  ASSERT_EQ(blend.count(), 1u);
  EXPECT_EQ(blend.last().f[0], 0.75);
}

TEST_F(HandObjectCommandsTest, HeldObjectsOfFoundCharacters) {
  CallRecorder& drops = Double(slots::SetHeldObjectFlag);
  // Number 3 is the character in slot 2, and 0xFD, -3 as a signed byte, names the one running the
  // list. Number 77 is not found, and the last command makes no call either.
  RunList(AiList().Cmd(0xE0, {B(3), B(1)}).Cmd(0xE0, {B(0xFD), B(0)}).Cmd(0xE0, {B(77), B(0)}).Cmd(0xE0, {B(2), B(2)}));
  ASSERT_EQ(drops.count(), 2u);
  EXPECT_EQ(drops.calls[0].r[0], Slot(2));
  EXPECT_EQ(drops.calls[0].r[1], 1u);
  EXPECT_EQ(drops.calls[1].r[0], Slot(0));
  EXPECT_EQ(drops.calls[1].r[1], 0u);
}

TEST_F(HandObjectCommandsTest, APartDisplayRewindsTheScreensSequence) {
  // The real sequence choice: entry 51 is the table's last; past it, sequence 0.
  WriteU32(kBuiltinSequenceTable, 0x82500000);
  WriteU32(kBuiltinSequenceTable + 4 * 51, 0x82500330);
  WriteU8(kTagged + 3, 11);
  // Parts are 116 bytes apart from +128, so part 2 starts at 128 + 232 = 360.
  const uint32_t block = kTagged + 128 + 2 * 116;
  for (const auto& [entry, sequence] : {std::pair{51u, 0x82500330u}, std::pair{52u, 0x82500000u}}) {
    SCOPED_TRACE(entry);
    WriteU32(block, 0x82510000);
    WriteU16(block + 4, 9);
    RunList(AiList().Cmd(0xD0, {B(5), B(2), B(static_cast<uint8_t>(entry))}));
    EXPECT_EQ(ReadU32(block), sequence);
    EXPECT_EQ(ReadU16(block + 4), 0u);
  }
}

// Kind 10 uses the display at +128 whatever the part operand says. Kind 11 goes by the part, with
// part 3 at 128 + 3 x 116 = 476 and part 4 refused. Another kind, a missing tag or an object
// without a position record makes no call.
TEST_F(HandObjectCommandsTest, TaggedObjectsOnlyWhenPlaced) {
  CallRecorder& parts = Double(slots::SelectBuiltinSequence);
  struct Case {
    const char* what;
    uint8_t kind;
    AiList list;
    std::vector<std::pair<uint32_t, uint32_t>> calls;
  } cases[] = {
      {"screen ignores the part", 10, AiList().Cmd(0xD0, {B(5), B(9), B(51)}), {{kTagged + 128, 51}}},
      {"screens by part", 11, AiList().Cmd(0xD0, {B(5), B(3), B(2)}), {{kTagged + 128 + 3 * 116, 2}}},
      {"screens part 4", 11, AiList().Cmd(0xD0, {B(5), B(4), B(2)}), {}},
      {"other kind", 12, AiList().Cmd(0xD0, {B(5), B(0), B(2)}), {}},
      {"absent tag", 10, AiList().Cmd(0xD0, {B(6), B(0), B(2)}), {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteU8(kTagged + 3, c.kind);
    parts.calls.clear();
    RunList(c.list);
    ASSERT_EQ(parts.count(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(parts.calls[i].r[0], c.calls[i].first);
      EXPECT_EQ(parts.calls[i].r[1], c.calls[i].second);
    }
  }
  WriteU8(kTagged + 3, 10);
  WriteU32(kTagged + 16, 0);
  RunList(AiList().Cmd(0xD0, {B(5), B(0), B(2)}));
  EXPECT_EQ(parts.count(), 0u);
}

// 0xDF copies the float at +132 to +180, clears +184 and +188, stamps the game time at +232 and
// then runs three steps on the object. 0xFC works on the position record and then on the link
// record at +108.
TEST_F(HandObjectCommandsTest, RestartAndLinkReset) {
  Trace(slots::ObjectFrameGeometry, "geometry", false);
  Trace(slots::ObjectWord236Step, "spatial", false);
  Trace(slots::StopDoorSounds, "sounds", false);
  Trace(slots::ObjectReleaseStep, "release", false);
  Trace(slots::ObjectLinkStep, "link", false);
  Trace(slots::MatrixIdentity, "identity", false);
  WriteU32(kGameTime, 4321);
  WriteF32(kTagged + 132, 2.5f);
  WriteF32(kTagged + 184, 9.0f);
  WriteU8(kTagged + 188, 3);
  RunList(AiList().Cmd(0xDF, {B(5)}).Cmd(0xDF, {B(4)}));
  EXPECT_EQ(ReadF32(kTagged + 180), 2.5f);
  EXPECT_EQ(ReadF32(kTagged + 184), 0.0f);
  EXPECT_EQ(ReadU8(kTagged + 188), 0u);
  EXPECT_EQ(ReadU32(kTagged + 232), 4321u);
  const std::string object = std::to_string(kTagged), position = std::to_string(kTaggedPosition);
  EXPECT_EQ(trace, "geometry(" + object + ") spatial(" + object + ") sounds(" + object + ") ");
  // The command is two bytes long: a second one right behind it runs too.
  trace.clear();
  RunList(AiList().Cmd(0xDF, {B(5)}).Cmd(0xDF, {B(5)}));
  EXPECT_EQ(trace, "geometry(" + object + ") spatial(" + object + ") sounds(" + object + ") geometry(" + object +
                       ") spatial(" + object + ") sounds(" + object + ") ");

  // Without a link only the release step runs, whatever the other state bits.
  trace.clear();
  // Bit 0x80 is the one that announces a link, so the other 31 bits are set here and must not be
  // taken for it.
  WriteU32(kTagged + 100, ~0x80u);
  RunList(AiList().Cmd(0xFC, {B(5)}).Cmd(0xFC, {B(4)}));
  EXPECT_EQ(trace, "release(" + position + ") ");
  trace.clear();
  WriteU32(kTagged + 100, 0x80);
  WriteU32(kTagged + 108, kLink);
  // Starting from 0x10 shows that flags are added and not replaced: 0x10 | 0x601 = 0x611.
  WriteU32(kLink, 0x10);
  WriteF32(kLinkValueA, 3.0f);
  WriteF32(kLinkValueB, 4.0f);
  // The six floats from +4 to +24 start at 7, so one that the reset skips would show. The second
  // must become 3, the fifth 4 and the rest 0.
  for (uint32_t f = 4; f <= 24; f += 4) WriteF32(kLink + f, 7.0f);
  RunList(AiList().Cmd(0xFC, {B(5)}));
  EXPECT_EQ(trace, "release(" + position + ") link(" + position + ") identity(" + std::to_string(kLink + 32) + ") ");
  EXPECT_EQ(ReadU32(kLink), 0x611u);
  const float expected[] = {0.0f, 3.0f, 0.0f, 0.0f, 4.0f, 0.0f};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(kLink + 4 + 4 * i), expected[i]) << i;
}

TEST_F(HandObjectCommandsTest, HandsTakeTheItemThroughTheirAction) {
  auto& player = View<PlayerRecord>(base(), kPlayer);
  // Hand 1 starts with item 9 as its target, so the 0 expected below must come from the command
  // and cannot be a leftover.
  player.hands[1].target_item = 9;
  RunList(AiList().Cmd(0xE3, {B(12)}));
  EXPECT_EQ(player.hands[0].queued_state.get(), 5);
  EXPECT_EQ(player.hands[0].target_item.get(), 12u);
  EXPECT_EQ(player.hands[1].queued_state.get(), 5);
  EXPECT_EQ(player.hands[1].target_item.get(), 0u);
}

TEST_F(HandObjectCommandsTest, LinkResetAfterTheObjectsRelease) {
  // The release step makes the object loose with a fresh record; the reset
  // then works on that record.
  // The real link step puts the record into free flight from the object's room.
  Double(slots::TakeReleaseRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = kLink; });
  WriteU32(kTaggedPosition + 8, kTagged);
  WriteU32(kTaggedPosition + 24, kRoomA);
  WriteU8(kRoomA + 3, 6);
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kLinkValueA, 3.0f);
  WriteF32(kLinkValueB, 4.0f);
  // The test does not set bit 0x80 on the object itself. The command has to look at it after the
  // release step; a look taken before would find no link and skip the reset.
  WriteU32(kLink, 0x10);
  RunList(AiList().Cmd(0xFC, {B(5)}));
  EXPECT_EQ(ReadU32(kTagged + 100) & 0x80, 0x80u);
  EXPECT_EQ(ReadU32(kTagged + 108), kLink);
  // 0x10 | 0x601 as with the doubled steps, plus bit 4, which comes with the real ones.
  EXPECT_EQ(ReadU32(kLink), 0x615u);
  EXPECT_EQ(ReadU8(kLink + 204), 6u);
  EXPECT_EQ(ReadU8(kLink + 205), 255u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(kLink + 32 + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(ReadF32(kLink + 8), 3.0f);
  EXPECT_EQ(ReadF32(kLink + 20), 4.0f);
}

TEST_F(HandObjectCommandsTest, SameRoomByTheRoomsKeyByte) {
  // Pad records are 44 bytes long with the room pointer at +40, so pad 2 keeps its pointer at 2 x
  // 44 + 40 = 128.
  WriteU32(kPads + 2 * 44 + 40, kRoomA);
  WriteU32(kPads + 3 * 44 + 40, kRoomC);
  WriteU8(kRoomA + 3, 8);
  WriteU8(kRoomB + 3, 8);
  WriteU8(kRoomC + 3, 9);
  WriteU32(kTaggedPosition + 24, kRoomB);
  EXPECT_TRUE(Jumps(0xE6, {B(5), W(2), B(9)}));   // another record with the same key
  EXPECT_FALSE(Jumps(0xE6, {B(5), W(3), B(9)}));  // another key
  EXPECT_FALSE(Jumps(0xE6, {B(5), W(4), B(9)}));  // the pad has no room
  EXPECT_FALSE(Jumps(0xE6, {B(4), W(2), B(9)}));  // no such tag
  WriteU32(kTaggedPosition + 24, 0);
  EXPECT_FALSE(Jumps(0xE6, {B(5), W(2), B(9)}));  // the object has no room
  // The room is put back so that the missing position record alone makes the next test fail.
  WriteU32(kTaggedPosition + 24, kRoomB);
  WriteU32(kTagged + 16, 0);
  EXPECT_FALSE(Jumps(0xE6, {B(5), W(2), B(9)}));  // not placed
}

}  // namespace
}  // namespace tb::test
