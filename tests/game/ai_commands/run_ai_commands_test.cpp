#include "ai_bench.h"
#include "ai_commands/run_ai_commands.h"

namespace tb::test {
namespace {

class RunAiCommandsTest : public AiBench {};

// 0x81 v sets counter A: a marker that shows which commands ran.
AiList& Mark(AiList& l, uint8_t v) { return l.Cmd(0x81, {B(v)}); }

TEST_F(RunAiCommandsTest, YieldStoresTheOffsetAfterItAndTheNextRunStartsThere) {
  AiList l;
  l.Yield().GotoFirst(1).Cmd(0x82, {B(1)}).Cmd(0x82, {B(1)}).Cmd(0x82, {B(1)}).Cmd(0x82, {B(1)}).Yield();
  l.Label(1).Cmd(0x82, {B(10)}).Yield().End();
  const uint32_t list = Give(0, l);
  Run();
  EXPECT_EQ(Chr().ai_offset.get(), 1u);  // the list yields at once
  EXPECT_EQ(Chr().counter_a, 0);
  Run();  // continues at the 0x01, jumps to the label
  EXPECT_EQ(Chr().counter_a, 10);
  EXPECT_EQ(Chr().ai_offset.get(), 17u);
  EXPECT_EQ(Chr().ai_list.get(), list);
}

TEST_F(RunAiCommandsTest, YieldAtOffsetTenStoresEleven) {
  AiList l;
  for (int i = 0; i < 5; ++i) Mark(l, 1);
  Give(0, l.Yield().End());
  Run();
  EXPECT_EQ(Chr().ai_offset.get(), 11u);
}

TEST_F(RunAiCommandsTest, TheEndRerunsFromTheLastYield) {
  AiList l;
  l.Yield().Cmd(0x82, {B(1)}).End();
  Give(0, l);
  LogCapture log;
  Run();
  Run();
  Run();
  EXPECT_EQ(Chr().counter_a, 2);
  EXPECT_EQ(Chr().ai_offset.get(), 1u);
  EXPECT_TRUE(log.Contains("end of the list"));
}

TEST_F(RunAiCommandsTest, LabelJumps) {
  // 0x00 finds only labels after it; missing, the run goes on at offset 0.
  AiList a;
  a.Cmd(0x82, {B(1)}).Yield().Label(4).Goto(4).End();
  Give(0, a);
  Chr().ai_offset = 5;
  Run();
  EXPECT_EQ(Chr().counter_a, 1);
  EXPECT_EQ(Chr().ai_offset.get(), 3u);
  // 0x01 takes the first of two labels of the same byte.
  AiList b;
  b.Yield().GotoFirst(2).Label(2);
  Mark(b, 1).Yield().Label(2);
  Mark(b, 2).Yield().End();
  Give(1, b);
  Chr(1).ai_offset = 1;
  Run(1);
  EXPECT_EQ(Chr(1).counter_a, 1);
}

TEST_F(RunAiCommandsTest, BytesThatAreNoCommandsAreReportedAndSkipped) {
  AiList l;
  l.Raw({0xFE, 0xFD, 0xFF});
  Mark(l, 6).Yield().End();
  Give(0, l);
  LogCapture log;
  Run();
  EXPECT_EQ(Chr().counter_a, 6);
  EXPECT_EQ(Chr().ai_offset.get(), 6u);
  EXPECT_TRUE(log.Contains("byte 0xfe"));
}

TEST_F(RunAiCommandsTest, ALoopWithoutYieldIsCutByTheBudgetAtItsOffsetAndReportedOnce) {
  AiList l;
  l.Label(1).Cmd(0x82, {B(1)}).GotoFirst(1).End();
  const uint32_t list = Give(0, l);
  LogCapture log;
  Run();
  // 10,000 commands: label, add, jump, ... the 10,001st would be the add at offset 2.
  EXPECT_EQ(Chr().ai_list.get(), list);
  EXPECT_EQ(Chr().ai_offset.get(), 2u);
  EXPECT_EQ(Chr().counter_a, 255);
  Run();
  size_t reports = 0;
  for (const std::string& line : log.lines()) reports += line.find("without yielding") != std::string::npos;
  EXPECT_EQ(reports, 1u);
}

TEST_F(RunAiCommandsTest, AConditionWhoseLabelIsMissingDoesNotHang) {
  // 0x96 jumps when a flag bit is set; its label is nowhere: back to 0 forever.
  AiList l;
  l.Cmd(0x94, {B(1)}).Cmd(0x96, {B(1), B(9)}).End();
  Give(0, l);
  Run();
  EXPECT_EQ(Chr().ai_offset.get(), 0u);
  EXPECT_EQ(Chr().ai_flags, 1);
}

TEST_F(RunAiCommandsTest, LabelScansOfARunShareABudgetAfterWhichItYieldsAtTheCondition) {
  // Each pass scans 60,000 commands for a label that is not there.
  AiList l;
  l.Cmd(0x82, {B(1)}).Cmd(0x94, {B(1)}).Cmd(0x96, {B(1), B(9)});
  for (int i = 0; i < 60000; ++i) l.Cmd(0x08);
  Give(0, l.End());
  LogCapture log;
  Run();
  EXPECT_EQ(Chr().counter_a, 5);  // four whole scans fit in the budget, the fifth does not
  EXPECT_EQ(Chr().ai_offset.get(), 4u);
  EXPECT_TRUE(log.Contains("scanned too far"));
  // A scan outside a run has no budget.
  EXPECT_EQ(Call(slots::AiGotoLabel, {Chr().ai_list.get(), 0, 9}).u32(), 0u);
}

TEST_F(RunAiCommandsTest, ARunThatPassesTheLastOffsetStops) {
  AiList l;
  l.Yield().Text(std::string(40000, 'a')).Text(std::string(40000, 'b')).Cmd(0x81, {B(1)}).Yield();
  Give(0, l);
  Chr().ai_offset = 1;
  LogCapture log;
  Run();
  EXPECT_EQ(Chr().ai_offset.get(), 1u);
  EXPECT_EQ(Chr().counter_a, 0);
  EXPECT_TRUE(log.Contains("past its last offset"));
}

TEST_F(RunAiCommandsTest, OwnersThatRunNothing) {
  AiList l;
  Mark(l, 1).Yield();
  GiveObject(38, l);
  RunObject();
  EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), 0u);
  GiveObject(39, l);
  Call(slots::RunAiCommands, {kObject, 2});  // no such owner kind
  EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), 0u);
  Chr().ai_list = 0;
  Chr().ai_offset = 5;
  EXPECT_FALSE(Run().stopped);
  EXPECT_EQ(Chr().ai_offset.get(), 5u);
}

TEST_F(RunAiCommandsTest, ObjectsOfBothKindsRunTheirListsAndCharacterCommandsOnlyAdvance) {
  for (uint8_t kind : {kAiObjectKindA, kAiObjectKindB}) {
    AiList l;
    l.Cmd(0x81, {B(9)}).Cmd(0xAE).Cmd(0x94, {B(1)}).Cmd(0x08).Cmd(0x9A, {D(0x10)}).Yield().End();
    const uint32_t list = GiveObject(kind, l);
    Double(slots::AiStartStanding);
    RunObject();
    EXPECT_EQ(ReadU32(kObject + kObjectAiList), list);
    EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), l.here() - 1);
    EXPECT_EQ(ReadU32(kAiGlobalFlags), 0x10u);  // commands on no character still act
    EXPECT_EQ(Chr().counter_a, 0);
  }
}

TEST(AiCommandTable, EveryCommandHasOneImplementation) { EXPECT_EQ(AiCommandsEnteredTwice(), 0u); }

TEST_F(RunAiCommandsTest, CommandsNotInstalledAdvanceByTheirLengthAndTestsMayInstallTheirs) {
  // Both bytes have commands in the game; taken out here they step over themselves.
  const AiCommandFn installed14 = SetAiCommand(0x14, nullptr);
  const AiCommandFn installed2C = SetAiCommand(0x2C, nullptr);
  AiList l;
  l.Cmd(0x14, {W(1), W(2), B(3)}).Cmd(0x2C, {W(5)});
  Mark(l, 4).Yield().End();
  Give(0, l);
  Run();
  EXPECT_EQ(Chr().counter_a, 4);
  static int seen = 0;
  SetAiCommand(0x2C, [](AiRun& run, PPCContext&, uint8_t* b) {
    seen = static_cast<int>(AiOperand16(b, run, 1));
    return AiAdvance(run, 3);
  });
  Chr().ai_offset = 0;
  Run();
  SetAiCommand(0x2C, installed2C);
  SetAiCommand(0x14, installed14);
  EXPECT_EQ(seen, 5);
}

TEST_F(RunAiCommandsTest, SetListSwitchesTheRunningListOrAnotherCharacters) {
  AiList other;
  Mark(other, 5).Yield().End();
  const uint32_t other_list = AddList(4097, other);
  // Own switch: the new list runs from its start and is stored at its yield.
  AiList own;
  own.SetList(0xFD, 4097).End();
  Give(0, own);
  Run();
  EXPECT_EQ(Chr().ai_list.get(), other_list);
  EXPECT_EQ(Chr().ai_offset.get(), 3u);
  EXPECT_EQ(Chr().counter_a, 5);
  // Another character: list, offset 0 and delay 0; it starts at its next tick.
  Chr(2).ai_offset = 9;
  Chr(2).ai_delay = 30;
  AiList setter;
  setter.SetList(3, 4097).SetList(77, 4097).Yield().End();
  Give(1, setter);
  Run(1);
  EXPECT_EQ(Chr(2).ai_list.get(), other_list);
  EXPECT_EQ(Chr(2).ai_offset.get(), 0u);
  EXPECT_EQ(Chr(2).ai_delay, 0);
  EXPECT_EQ(Chr(1).ai_offset.get(), 9u);
}

TEST_F(RunAiCommandsTest, ASwitchToAnIdWithNoListStopsTheRun) {
  AiList l;
  l.Yield().SetList(0xFD, 4321).End();
  const uint32_t list = Give(0, l);
  Chr().ai_offset = 1;
  LogCapture log;
  EXPECT_FALSE(Run().stopped);
  EXPECT_EQ(Chr().ai_list.get(), list);
  EXPECT_EQ(Chr().ai_offset.get(), 1u);
  EXPECT_TRUE(log.Contains("named no list"));
}

TEST_F(RunAiCommandsTest, TheReturnListIsRunFromItsStart) {
  AiList back;
  Mark(back, 1).Yield();
  Mark(back, 2).Yield().End();
  const uint32_t back_list = AddList(4200, back);
  AiList l;
  l.SetReturnList(4200).Yield().GoToReturnList().End();
  Give(0, l);
  Run();
  EXPECT_EQ(Chr().return_list.get(), 4200u);
  Run();
  EXPECT_EQ(Chr().ai_list.get(), back_list);
  EXPECT_EQ(Chr().ai_offset.get(), 3u);
  EXPECT_EQ(Chr().counter_a, 1);
  // An object keeps it at +134 and switches its own list.
  GiveObject(kAiObjectKindB, AiList().SetReturnList(4200).GoToReturnList());
  RunObject();
  EXPECT_EQ(ReadU16(kObject + kObjectReturnList), 4200u);
  EXPECT_EQ(ReadU32(kObject + kObjectAiList), back_list);
}

TEST_F(RunAiCommandsTest, SetListWithTheOwnIdSwitchesAnObjectsList) {
  const uint32_t next = AddList(4300, AiList().Yield().End());
  GiveObject(kAiObjectKindA, AiList().SetList(0xFD, 4300).End());
  RunObject();
  EXPECT_EQ(ReadU32(kObject + kObjectAiList), next);
  EXPECT_EQ(ReadU16(kObject + kObjectAiOffset), 1u);
}

}  // namespace
}  // namespace tb::test
