/*
 * Checks the routines that walk AI list bytes and the tables that name lists and stage paths. The
 * fixture's helpers put each assembled list into the stage table and call the length or label
 * routine on its address, so a scan works on real list bytes and a failed one can name its list.
 * The lookup tests go from id to address and back, using entries of an address word followed by an
 * id word. Lists entered through the bench get their own 0x10000-byte area, while unended ones are
 * written by hand elsewhere.
 */
#include "ai_bench.h"
#include "ai_commands/ai_lists.h"
#include "stage_objects/setup_records.h"

namespace tb::test {
namespace {

class AiListsTest : public AiBench {
 protected:
  uint32_t Length(const AiList& list, uint32_t offset = 0) {
    const uint32_t a = AddList(2000, list);
    return Call(slots::AiCommandLength, {a, offset}).u32();
  }
  // The result is a byte offset from the list's beginning, not from the start argument.
  uint32_t Goto(const AiList& list, uint32_t start, uint8_t label) {
    const uint32_t a = AddList(2000, list);
    return Call(slots::AiGotoLabel, {a, start, label}).u32();
  }
};

TEST_F(AiListsTest, CommandLengthsComeFromTheTableAndTheText) {
  struct Case {
    AiList list;
    uint32_t length;
  };
  // A text takes its command byte, its characters and a terminator, so "ab" gives 1 + 2 + 1 = 4.
  const Case cases[] = {
      {AiList().Raw({0x0A}), 9},         {AiList().Raw({0xEE}), 13},       {AiList().Raw({0xBD}), 12},
      {AiList().Raw({0x03}), 1},         {AiList().Raw({0xFC}), 2},        {AiList().Text("ab"), 4},
      {AiList().Text(""), 2},            {AiList().Raw({0xFE}), 1},        {AiList().Raw({0xFF}), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Length(c.list), c.length) << int(c.list.bytes()[0]);
  // The offset argument counts from the list.
  EXPECT_EQ(Length(AiList().Yield().Raw({0x0A}), 1), 9u);
}

TEST_F(AiListsTest, AnUnendedTextIsCutAtTheLongestOffset) {
  const uint32_t a = 0x33000000;
  rex::FillBytes(base(), a, 'x', 0x20000);
  WriteU8(a, kAiText);
  EXPECT_EQ(Call(slots::AiCommandLength, {a, 0}).u32(), kAiListSpan);
}

TEST_F(AiListsTest, LabelScanFindsTheFirstMatchFromTheStart) {
  // Offsets: label 7 at 0, goto at 2, label 9 at 4, the four-byte text at 6, the second label 9 at
  // 10. The goto carries a 9 too but must not match.
  const AiList list = AiList().Label(7).Goto(9).Label(9).Text("x9").Label(9).End();
  EXPECT_EQ(Goto(list, 0, 9), 4u);
  EXPECT_EQ(Goto(list, 0, 7), 0u);
  // Forward only: from after the first 9 the next one is found, the text skipped whole.
  EXPECT_EQ(Goto(list, 6, 9), 10u);
}

TEST_F(AiListsTest, AMissingLabelIsReportedWithItsListAndGivesTheStart) {
  LogCapture log;
  // Label 3 is at 0, the yield at 2, the end at 3 and label 5 at 4.
  const AiList list = AiList().Label(3).Yield().End().Label(5);
  EXPECT_EQ(Goto(list, 2, 3), 0u);  // only before the start
  EXPECT_EQ(Goto(list, 0, 5), 0u);  // only after the end command
  EXPECT_TRUE(log.Contains("label 5 not found in stage list 2000"));
  AddList(7, AiList().End());
  // Each Goto above added a list, so list 7 is the third one and lies two areas in.
  EXPECT_EQ(Call(slots::AiGotoLabel, {kListArea + 0x10000 * 2, 0, 1}).u32(), 0u);
  EXPECT_TRUE(log.Contains("label 1 not found in built-in list 7"));
}

TEST_F(AiListsTest, LabelScanStopsAtTheLongestOffset) {
  // No end command and no label: nothing but yields for far beyond 16 bits.
  const uint32_t a = 0x33000000;
  rex::FillBytes(base(), a, kAiYield, 0x30000);
  EXPECT_EQ(Call(slots::AiGotoLabel, {a, 0, 1}).u32(), 0u);
}

TEST_F(AiListsTest, ListsAreFoundByIdInTheirTable) {
  const uint32_t builtin = AddList(1024, AiList().End());
  const uint32_t stage = AddList(1025, AiList().End());
  const uint32_t first = AddList(5000, AiList().End());
  // A duplicate id: the earlier entry must win.
  AddList(5000, AiList().End());
  EXPECT_EQ(Call(slots::FindAiList, {1024}).u32(), builtin);
  EXPECT_EQ(Call(slots::FindAiList, {1025}).u32(), stage);
  EXPECT_EQ(Call(slots::FindAiList, {5000}).u32(), first);
  EXPECT_EQ(Call(slots::FindAiList, {1023}).u32(), 0u);
  WriteU32(kStageAiListsWord, 0);
  EXPECT_EQ(Call(slots::FindAiList, {5000}).u32(), 0u);
  EXPECT_EQ(Call(slots::FindAiList, {1024}).u32(), builtin);
}

TEST_F(AiListsTest, ListIdsByPointerSearchTheStageTableFirst) {
  const uint32_t builtin = AddList(12, AiList().End());
  const uint32_t stage = AddList(4100, AiList().End());
  const uint32_t flag = 0x33000000;
  // 7 is neither of the flag's two answers, so an untouched flag can be told from a written one.
  WriteU32(flag, 7);
  EXPECT_EQ(Call(slots::AiListIdByPointer, {stage, flag}).s32(), 4100);
  EXPECT_EQ(ReadU32(flag), 0u);
  EXPECT_EQ(Call(slots::AiListIdByPointer, {builtin, flag}).s32(), 12);
  EXPECT_EQ(ReadU32(flag), 1u);
  WriteU32(flag, 7);
  EXPECT_EQ(Call(slots::AiListIdByPointer, {0x12345678, flag}).s32(), -1);
  EXPECT_EQ(ReadU32(flag), 7u);
  // A list both tables name is the stage table's.
  const uint32_t other = AddList(4200, AiList().End());
  uint32_t entry = kStageTable;
  while (ReadU32(entry) != other) entry += 8;
  // Only the address word changes; the entry keeps id 4200, which tells its answer from the
  // built-in table's 12.
  WriteU32(entry, builtin);
  EXPECT_EQ(Call(slots::AiListIdByPointer, {builtin, flag}).s32(), 4200);
  EXPECT_EQ(ReadU32(flag), 0u);
}

TEST_F(AiListsTest, StagePathsAreFoundByTheirIdByte) {
  const uint32_t table = 0x33000000;
  WriteU32(kStagePathsWord, table);
  WriteU32(table, 0x33001000);
  WriteU8(table + 4, 3);
  WriteU32(table + 8, 0x33002000);
  WriteU8(table + 12, 8);
  // The result is the address of the eight-byte record, not the path pointer stored in it.
  EXPECT_EQ(Call(slots::FindStagePath, {8}).u32(), table + 8);
  EXPECT_EQ(Call(slots::FindStagePath, {3}).u32(), table);
  EXPECT_EQ(Call(slots::FindStagePath, {4}).u32(), 0u);
  WriteU32(kStagePathsWord, 0);
  EXPECT_EQ(Call(slots::FindStagePath, {3}).u32(), 0u);
}

}  // namespace
}  // namespace tb::test
