#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "rex/indirect_check.h"
#include "support/guest_bench.h"
#include "tb_pch/guest_signature.h"

// A few guest functions of a made-up image part, to drive the seam.
TB_DECLARE_GUEST(SeamAddOne, 0x82100000)
TB_DECLARE_GUEST(SeamCallsAddOne, 0x82100040)
TB_DECLARE_GUEST(SeamCallsMissing, 0x82100080)
TB_DECLARE_GUEST(SeamNotBuilt, 0x821000C0)
TB_DECLARE_GUEST(SeamNoAddress, 0)
TB_DECLARE_GUEST(SeamReplaced, 0x82100100)
TB_DECLARE_GUEST(SeamCallsThroughPointer, 0x82100140)
// Replaced, with no translated function behind the replacement.
TB_DECLARE_GUEST(SeamReplacedNotBuilt, 0x82100180)
TB_DECLARE_GUEST(SeamLast, 0x82410DD8)
// Declared, not built, at the first word the indirect table does not cover.
TB_DECLARE_GUEST(SeamPastTheTable, 0x82420DE0)
// Typed routines, with and without a result, that call through a pointer.
TB_DECLARE_GUEST_SIGNED(SeamTypedThroughPointer, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SeamTypedAnswerThroughPointer, 0, uint32_t(uint32_t))
// A typed routine of one letter: its body, QBody, still stands for it.
TB_DECLARE_GUEST_SIGNED(Q, 0, void(uint32_t))

TB_GUEST_FUNCTION(SeamAddOne) { ctx.r3.u64 += 1; }
TB_GUEST_FUNCTION(SeamCallsAddOne) {
  TB_CALL(SeamAddOne);
  ctx.r3.u64 *= 10;
}
TB_GUEST_FUNCTION(SeamCallsMissing) {
  ctx.r3.u64 = 1;
  TB_CALL(SeamNotBuilt);
  ctx.r3.u64 = 2;  // never reached
}
TB_GUEST_FUNCTION(SeamNoAddress) { ctx.r3.u64 = 77; }
TB_GUEST_FUNCTION(SeamReplaced) { ctx.r3.u64 = 5; }
TB_GUEST_FUNCTION(SeamCallsThroughPointer) { TB_CALL_INDIRECT(ctx.r3.u32); }
TB_GUEST_FUNCTION(SeamLast) {}
TB_GUEST_SIGNED_FUNCTION(SeamTypedThroughPointer, uint32_t target) { TB_CALL_INDIRECT(target); }
TB_GUEST_SIGNED_FUNCTION(SeamTypedAnswerThroughPointer, uint32_t target) {
  TB_CALL_INDIRECT(target);
  return 1;
}
TB_GUEST_SIGNED_FUNCTION(Q, uint32_t target) { TB_CALL_INDIRECT(target); }

namespace {
void replacement_of_seam_replaced(rex::PPCContext& ctx, uint8_t* base) {
  TB_CALL_ORIGINAL(SeamReplaced);
  ctx.r3.u64 += 100;
}
}  // namespace
TB_REPLACE_GUEST(SeamReplaced, replacement_of_seam_replaced)

namespace {
void replacement_of_seam_replaced_not_built(rex::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = 3;
  TB_CALL_ORIGINAL(SeamReplacedNotBuilt);
  ctx.r3.u64 = 4;  // never reached
}
}  // namespace
TB_REPLACE_GUEST(SeamReplacedNotBuilt, replacement_of_seam_replaced_not_built)

namespace {

using tb::test::GuestBench;
using tb::test::LogCapture;

class FunctionSeamTest : public GuestBench {};

TEST_F(FunctionSeamTest, CallsReachTranslatedFunctions) {
  EXPECT_EQ(Call(tb::slots::SeamCallsAddOne, {4}).r3, 50u);
  EXPECT_EQ(Call(tb::slots::SeamNoAddress).r3, 77u);
  EXPECT_EQ(Call(0x82100000, {1}).r3, 2u);
}

TEST_F(FunctionSeamTest, CallToMissingFunctionFailsLoudly) {
  LogCapture log;
  auto result = Call(tb::slots::SeamCallsMissing);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.r3, 1u);  // stopped at the call, the rest did not run
  EXPECT_TRUE(log.Contains("error|cpu|Call to SeamNotBuilt (guest 0x821000C0), which is not built"));
  auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](auto& l) { return l.rfind("error|", 0) == 0; }),
            1);
}

// A replacement whose original is not built stops at the call to it, as a
// call to any function that is not built does.
TEST_F(FunctionSeamTest, AReplacementsMissingOriginalFailsLoudly) {
  LogCapture log;
  auto result = Call(tb::slots::SeamReplacedNotBuilt);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.r3, 3u);
  EXPECT_TRUE(log.Contains("error|cpu|Call to SeamReplacedNotBuilt (guest 0x82100180), which is not built"));
}

TEST_F(FunctionSeamTest, DoublesStandInAndRecord) {
  auto& calls = DoubleReturning(tb::slots::SeamAddOne, 9);
  EXPECT_EQ(Call(tb::slots::SeamCallsAddOne, {4}).r3, 90u);
  ASSERT_EQ(calls.count(), 1u);
  EXPECT_EQ(calls.last().r[0], 4u);
  // A double fills in for a function that is not built, found by name.
  auto& missing = Double("SeamNotBuilt");
  EXPECT_FALSE(Call(tb::slots::SeamCallsMissing).stopped);
  EXPECT_EQ(missing.count(), 1u);
  rex::ClearAllDoubles();
  EXPECT_EQ(Call(tb::slots::SeamCallsAddOne, {4}).r3, 50u);
}

TEST_F(FunctionSeamTest, ReplacementStandsInTableAndReachesOriginal) {
  EXPECT_EQ(Call(tb::slots::SeamReplaced).r3, 105u);
  auto table = rex::BuildFunctionTable();
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82100100), &replacement_of_seam_replaced);
}

TEST_F(FunctionSeamTest, TableIsSortedUniqueInsideCodeAndTerminated) {
  rex::PPCFunc* stub = [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 1234; };
  const rex::GuestFunctionPair extra[] = {
      {0x8240F6CC, reinterpret_cast<uint64_t>(stub)},      // an import stub
      {0x82000000, reinterpret_cast<uint64_t>(stub)},      // below the code range
      {0x8208FFFC, reinterpret_cast<uint64_t>(stub)},      // the word before it
      {0x8208FFFF, reinterpret_cast<uint64_t>(stub)},      // its last byte: outside, not misaligned
      {0x82410DDF, reinterpret_cast<uint64_t>(stub)},      // the range's last byte: misaligned
      {0x82090000, reinterpret_cast<uint64_t>(stub)},      // its first word
      {0x82410DDC, reinterpret_cast<uint64_t>(stub)},      // its last word
      {0x82410DE0, reinterpret_cast<uint64_t>(stub)},      // first address past it
      {0x82100000, reinterpret_cast<uint64_t>(stub)},      // SeamAddOne's: the caller's pair wins
      {0x8240F6D0, 0},                                     // inside, with no host function
  };
  LogCapture log;
  auto table = rex::BuildFunctionTable(extra);
  EXPECT_TRUE(log.Contains("guest 0x82000000 lies outside the code range"));
  EXPECT_TRUE(log.Contains("guest 0x82410DE0 lies outside the code range"));
  EXPECT_TRUE(log.Contains("guest 0x8208FFFC lies outside the code range"));
  EXPECT_FALSE(log.Contains("0x82090000")) << "the first word is inside";
  EXPECT_TRUE(log.Contains("guest 0x8208FFFF lies outside the code range"));
  EXPECT_TRUE(log.Contains("guest 0x82410DDF is not word-aligned"));
  // Slots that are only declared, or have no address of their own, are no
  // pairs: nothing to report about them.
  EXPECT_FALSE(log.Contains("0x821000C0")) << "SeamNotBuilt";
  EXPECT_FALSE(log.Contains("guest 0x00000000")) << "SeamNoAddress";
  EXPECT_FALSE(log.Contains("0x82410DDC")) << "the last word is inside";
  EXPECT_FALSE(log.Contains("0x8240F6CC")) << "a pair inside is not reported";
  EXPECT_TRUE(log.Contains("guest 0x8240F6D0 lies outside the code range")) << "no host function";
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table.back().guest, 0u);
  EXPECT_EQ(table.back().host, 0u);
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    EXPECT_GE(table[i].guest, rex::kCodeBase);
    EXPECT_LT(table[i].guest, rex::kCodeEnd);
    EXPECT_NE(table[i].host, 0u);
    if (i + 2 < table.size()) {
      EXPECT_LT(table[i].guest, table[i + 1].guest);
    }
  }
  EXPECT_EQ(table[0].guest, 0x82090000u);
  EXPECT_EQ(table[table.size() - 2].guest, 0x82410DDCu);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82410DD8), &tb::SeamLast);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x8240F6CC), stub);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82100000), stub);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82000000), nullptr);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82410DE0), nullptr);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0xFFFFFFFF), nullptr);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82100004), nullptr);  // inside, no function
  // A table ends at its first empty pair, also when that is its first.
  const rex::GuestFunctionPair empty[] = {{0, 0}, {0x8240F6CC, table[0].host}, {0, 0}};
  EXPECT_EQ(rex::LookupFunction(empty, 0x8240F6CC), nullptr);
  EXPECT_EQ(rex::LookupFunction(nullptr, 0x82100000), nullptr) << "no table";
  // Filled into guest memory, the table's first and last pairs get their entries too.
  rex::FillIndirectTable(base(), table.data());
  for (uint32_t guest : {0x82090000u, 0x82410DDCu}) {
    uint64_t entry;
    std::memcpy(&entry, base() + rex::IndirectEntryOffset(guest), 8);
    EXPECT_EQ(entry, reinterpret_cast<uint64_t>(stub)) << std::hex << guest;
  }
}

TEST_F(FunctionSeamTest, IndirectTableHoldsEveryFunctionAtItsOffset) {
  InstallFunctionTable();
  uint64_t entry;
  std::memcpy(&entry, base() + 0x830F0000 + (0x82100000 - 0x82090000) * 2, 8);
  EXPECT_EQ(entry, reinterpret_cast<uint64_t>(&tb::SeamAddOne));
  EXPECT_EQ(rex::IndirectEntryOffset(0x82410DD8), 0x830F0000ull + (0x82410DD8ull - 0x82090000) * 2);
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {0x82100000}).r3, 0x82100001u);
  // A double empties the entry, so calls through the pointer reach the double.
  DoubleReturning(tb::slots::SeamAddOne, 3);
  std::memcpy(&entry, base() + rex::IndirectEntryOffset(0x82100000), 8);
  EXPECT_EQ(entry, 0u);
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {0x82100000}).r3, 3u);
}

// Doubles follow the guest memory last filled, and only while one is: a
// memory handed back (filled for none, as a bench's teardown does) is not
// written when a double comes and goes, and clearing a slot that has no
// double leaves its entry as the table filled it (here the caller's stub).
TEST_F(FunctionSeamTest, DoublesWriteOnlyTheFilledMemorysEntries) {
  rex::PPCFunc* stub = [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 1234; };
  const rex::GuestFunctionPair extra[] = {{0x82100000, reinterpret_cast<uint64_t>(stub)}};
  const auto table = rex::BuildFunctionTable(extra);
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(base(), table.data());
  const auto entry = [&] {
    uint64_t e;
    std::memcpy(&e, base() + rex::IndirectEntryOffset(0x82100000), 8);
    return e;
  };
  ASSERT_EQ(entry(), reinterpret_cast<uint64_t>(stub));
  rex::ClearDouble(tb::slots::SeamAddOne);
  EXPECT_EQ(entry(), reinterpret_cast<uint64_t>(stub)) << "no double to clear";
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {0x82100000}).r3, 1234u);
  rex::FillIndirectTable(nullptr, nullptr);
  DoubleReturning(tb::slots::SeamAddOne, 3);
  EXPECT_EQ(entry(), reinterpret_cast<uint64_t>(stub)) << "set";
  rex::ClearDouble(tb::slots::SeamAddOne);
  EXPECT_EQ(entry(), reinterpret_cast<uint64_t>(stub)) << "cleared";
  rex::SetFunctionTable(nullptr);
}

// A slot registered again (a definition registers the slot its declaration
// did) is listed once.
TEST_F(FunctionSeamTest, ASlotRegisteredAgainIsListedOnce) {
  rex::RegisterGuestSlot(tb::slots::SeamAddOne);
  const auto slots = rex::GuestSlots();
  EXPECT_EQ(std::count(slots.begin(), slots.end(), &tb::slots::SeamAddOne), 1);
  EXPECT_EQ(rex::FindGuestSlot(0x82100000), &tb::slots::SeamAddOne);
}

// The word past the indirect table's span has no entry: a pattern where one
// would be is neither read as a function nor overwritten when a double comes
// and goes.
TEST_F(FunctionSeamTest, TheWordPastTheIndirectSpanHasNoEntry) {
  InstallFunctionTable();
  const uint32_t target = rex::kCodeBase + rex::kIndirectSpan;
  ASSERT_EQ(target, tb::slots::SeamPastTheTable.guest_address());
  uint8_t* past = base() + rex::IndirectEntryOffset(target);
  std::memset(past, 0xA5, 8);
  const auto pattern_kept = [&] {
    uint64_t e;
    std::memcpy(&e, past, 8);
    return e == 0xA5A5A5A5A5A5A5A5ull;
  };
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), target));
  DoubleReturning(tb::slots::SeamPastTheTable, 6);
  EXPECT_TRUE(pattern_kept()) << "set";
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), target));
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {target}).r3, 6u);
  rex::ClearDouble(tb::slots::SeamPastTheTable);
  EXPECT_TRUE(pattern_kept()) << "cleared";
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), target));
}

TEST_F(FunctionSeamTest, IndirectCallsFallBackToTheResolver) {
  InstallFunctionTable();
  // An entry cleared by hand: the resolver answers from the function table.
  std::memset(base() + rex::IndirectEntryOffset(0x82100000), 0, 8);
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {0x82100000}).r3, 0x82100001u);
  // A doubled function is reached through a pointer as well.
  const auto entry = [&] {
    uint64_t e;
    std::memcpy(&e, base() + rex::IndirectEntryOffset(0x82100000), 8);
    return e;
  };
  auto& calls = DoubleReturning(tb::slots::SeamAddOne, 3);
  const auto doubled = Call(tb::slots::SeamCallsThroughPointer, {0x82100000});
  EXPECT_EQ(doubled.r3, 3u);
  EXPECT_FALSE(doubled.stopped) << "the double answers the call, and nothing after it";
  EXPECT_EQ(calls.count(), 1u);
  rex::ClearDouble(tb::slots::SeamAddOne);
  EXPECT_EQ(entry(), reinterpret_cast<uint64_t>(&tb::SeamAddOne)) << "a cleared double gives the entry back";
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {0x82100000}).r3, 0x82100001u);
  // No function at the target: stopped with one error line.
  LogCapture log;
  EXPECT_TRUE(Call(tb::slots::SeamCallsThroughPointer, {0x82100004}).stopped);
  EXPECT_TRUE(log.Contains("Indirect call to guest 0x82100004"));
  EXPECT_TRUE(Call(tb::slots::SeamCallsThroughPointer, {0x90000000}).stopped);
}

// A pointer resolves when its entry is filled or a built or doubled function
// stands there; not where no function is, nor where one is declared only.
TEST_F(FunctionSeamTest, APointerResolvesOnlyWhereAFunctionIsReached) {
  InstallFunctionTable();
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), 0x82100000));
  std::memset(base() + rex::IndirectEntryOffset(0x82100000), 0, 8);
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), 0x82100000)) << "the slot is built";
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), 0x82100004));
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), 0x821000C0)) << "declared, not built";
  // Inside a built function: where their entry would be lie its entry's bytes.
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), 0x82100041));
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), 0x82100042));
  // The port routines' table holds 1 << 14 of them: the first address past it is looked up
  // in the registry, not read from past the table.
  EXPECT_FALSE(rex::IndirectTargetResolves(base(), rex::kPortRoutineBase + 4 * (1u << 14)));
  DoubleReturning(tb::slots::SeamNotBuilt, 1);
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), 0x821000C0));
}

TEST_F(FunctionSeamTest, IndirectCallsToNoFunctionStartStopTheGuestCall) {
  InstallFunctionTable();
  // Targets with low bits set, one whose entry would straddle two functions'
  // entries and the last byte of the code range (its entry would run past the
  // table), and a declared function that is not built.
  struct Case {
    uint32_t target;
    const char* text;
  } cases[] = {{0x82100001, "0x82100001, which is not a function's start"},
               {0x82100002, "0x82100002, which is not a function's start"},
               {0x82100043, "0x82100043, which is not a function's start"},
               {0x82410DDF, "0x82410DDF, which is not a function's start"},
               {0x821000C0, "Call to SeamNotBuilt (guest 0x821000C0), which is not built"}};
  for (const Case& c : cases) {
    LogCapture log;
    const auto result = Call(tb::slots::SeamCallsThroughPointer, {c.target});
    EXPECT_TRUE(result.stopped) << std::hex << c.target;
    EXPECT_EQ(result.r3, c.target) << "nothing ran";
    EXPECT_TRUE(log.Contains(c.text)) << c.text;
    EXPECT_EQ(log.lines().size(), 1u) << std::hex << c.target;
  }
  // A misaligned address in the table is refused, so no entry is written over
  // a neighbour's.
  rex::PPCFunc* stub = [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 1234; };
  const rex::GuestFunctionPair extra[] = {{0x82100042, reinterpret_cast<uint64_t>(stub)}};
  LogCapture log;
  auto table = rex::BuildFunctionTable(extra);
  EXPECT_EQ(rex::LookupFunction(table.data(), 0x82100042), nullptr);
  EXPECT_TRUE(log.Contains("guest 0x82100042 is not word-aligned"));
}

// The stop of an indirect call names the translated routine that made it,
// so a run that ends there says which routine needs the missing function.
TEST_F(FunctionSeamTest, AStopAtAnIndirectCallNamesTheRoutineThatMadeIt) {
  InstallFunctionTable();
  const auto stop_of = [&](auto&& call) -> rex::GuestCallStopped {
    try {
      call();
    } catch (const rex::GuestCallStopped& stop) {
      return stop;
    }
    ADD_FAILURE() << "the call did not stop";
    return {};
  };
  for (uint32_t target : {0u, 0x82100001u, 0x82100004u, 0x90000000u}) {
    LogCapture log;
    ctx().r3.u64 = target;
    const auto stop = stop_of([&] { tb::slots::SeamCallsThroughPointer.Call(ctx(), base()); });
    EXPECT_EQ(stop.caller_address, 0x82100140u);
    EXPECT_EQ(rex::DescribeStop(stop), fmt::format("SeamCallsThroughPointer (guest 0x82100140), whose indirect call to "
                                                   "guest 0x{:08X} reaches no function",
                                                   target));
    EXPECT_TRUE(log.Contains("in SeamCallsThroughPointer; guest call stopped")) << std::hex << target;
  }
  // Written in host code: the function and its place.
  const unsigned line = __LINE__ + 1;
  const auto host = stop_of([&] { rex::CallIndirect(ctx(), base(), 0); });
  EXPECT_EQ(host.caller_address, 0u);
  const std::string text = rex::DescribeStop(host);
  EXPECT_EQ(text.rfind("TestBody (function_table_test.cpp:", 0), 0u) << text;
  EXPECT_EQ(text.rfind("TestBody (function_table_test.cpp:" + std::to_string(line) + ")", 0), 0u) << "the call's line";
  EXPECT_NE(text.find("), whose indirect call to guest 0x00000000 reaches no function"), std::string::npos) << text;
  // Written in a typed routine's body: the routine, by name.
  for (const auto& [name, call] : std::initializer_list<std::pair<std::string, std::function<void()>>>{
           {"SeamTypedThroughPointer", [&] { tb::slots::SeamTypedThroughPointer.Call(ctx(), base(), 0u); }},
           {"SeamTypedAnswerThroughPointer", [&] { tb::slots::SeamTypedAnswerThroughPointer.Call(ctx(), base(), 0u); }},
           {"Q", [&] { tb::slots::Q.Call(ctx(), base(), 0u); }}}) {
    const std::string typed = rex::DescribeStop(stop_of(call));
    EXPECT_EQ(typed.rfind(name + " (function_table_test.cpp:", 0), 0u) << typed;
  }
  // A '>' outside template brackets is part of the name, not a bracket's end.
  rex::GuestCallStopped op{"(indirect)", 0x82100004};
  op.caller = "bool tb::operator>(const tb::Entry&, const tb::Entry&)";
  op.file = "src/x/entry.cpp";
  op.line = 12;
  EXPECT_EQ(rex::DescribeStop(op), "operator> (entry.cpp:12), whose indirect call to guest 0x82100004 reaches no function");
  // A lambda at namespace scope is named by its brackets alone; a call outside
  // any function has an empty name.
  op.caller = "<lambda()>";
  EXPECT_EQ(rex::DescribeStop(op), "<lambda()> (entry.cpp:12), whose indirect call to guest 0x82100004 reaches no function");
  op.caller = "";
  EXPECT_EQ(rex::DescribeStop(op), " (entry.cpp:12), whose indirect call to guest 0x82100004 reaches no function");
  // A parenthesis that is the name's last character still ends the name.
  op.caller = "tb::Cut(";
  EXPECT_EQ(rex::DescribeStop(op), "Cut (entry.cpp:12), whose indirect call to guest 0x82100004 reaches no function");
  // A direct call keeps its form.
  const auto direct = stop_of([&] { tb::slots::SeamCallsMissing.Call(ctx(), base()); });
  EXPECT_EQ(rex::DescribeStop(direct), "SeamNotBuilt (guest 0x821000C0), which is not built");
}

TEST_F(FunctionSeamTest, RoutinesWithoutAnAddressGetOneOutsideTheImage) {
  InstallFunctionTable();
  const uint32_t at = rex::GuestRoutineAddress(tb::slots::SeamNoAddress);
  EXPECT_GE(at, rex::kPortRoutineBase);
  EXPECT_EQ(at & 3, 0u);
  EXPECT_EQ(rex::GuestRoutineAddress(tb::slots::SeamNoAddress), at);  // the same for the run
  EXPECT_EQ(rex::GuestRoutineAddress(tb::slots::SeamAddOne), 0x82100000u);
  EXPECT_EQ(rex::FindGuestSlot(at), &tb::slots::SeamNoAddress);
  const auto routine = Call(tb::slots::SeamCallsThroughPointer, {at});
  EXPECT_EQ(routine.r3, 77u);
  EXPECT_FALSE(routine.stopped);
  // Doubles are reached at that address too; a neighbouring address is no routine.
  DoubleReturning(tb::slots::SeamNoAddress, 5);
  const auto doubled = Call(tb::slots::SeamCallsThroughPointer, {at});
  EXPECT_EQ(doubled.r3, 5u);
  EXPECT_FALSE(doubled.stopped);
  EXPECT_TRUE(Call(tb::slots::SeamCallsThroughPointer, {at + 0x1000}).stopped);
}

// The port routines' table holds the first 1 << 14 addresses; later ones live in the
// registry alone. The last routine in the table and the first past it are both reached,
// and the table is never written past (a sanitizer build sees such a store).
TEST_F(FunctionSeamTest, RoutinesOnEitherSideOfThePortTablesEndAreReached) {
  InstallFunctionTable();
  constexpr uint32_t kLastInTable = rex::kPortRoutineBase + 4 * ((1u << 14) - 1);
  static std::deque<rex::GuestFunctionSlot> extra;  // the registry keeps them for the run
  rex::GuestFunctionSlot* last_in_table = nullptr;
  rex::GuestFunctionSlot* first_past = nullptr;
  for (uint32_t at = 0; at <= kLastInTable + 4;) {
    auto& slot = extra.emplace_back("SeamExtraRoutine", 0);
    at = rex::GuestRoutineAddress(slot);
    if (at == kLastInTable) last_in_table = &slot;
    if (at == kLastInTable + 4) first_past = &slot;
  }
  if (!last_in_table) last_in_table = rex::FindGuestSlot(kLastInTable);  // a repeated run
  if (!first_past) first_past = rex::FindGuestSlot(kLastInTable + 4);
  ASSERT_NE(last_in_table, nullptr);
  ASSERT_NE(first_past, nullptr);
  EXPECT_NE(last_in_table, first_past);
  DoubleReturning(*last_in_table, 11);
  DoubleReturning(*first_past, 12);
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), kLastInTable));
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), kLastInTable + 4));
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {kLastInTable}).r3, 11u);
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {kLastInTable + 4}).r3, 12u);
  rex::ClearDouble(*last_in_table);  // no function stands there for the other tests
  rex::ClearDouble(*first_past);
}

// A function the table holds with no slot of its own, reached through a
// pointer whose entry is empty: the resolver's answer runs once and the call
// goes on.
TEST_F(FunctionSeamTest, AFunctionOnlyTheTableHoldsIsReachedThroughThePointer) {
  constexpr uint32_t kTableOnly = 0x82100200;
  static int runs = 0;
  runs = 0;
  const rex::GuestFunctionPair extra[] = {
      {kTableOnly, reinterpret_cast<uint64_t>(+[](rex::PPCContext& c, uint8_t*) {
         ++runs;
         c.r3.u64 = 42;
       })}};
  const auto table = rex::BuildFunctionTable(extra);
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(base(), table.data());
  std::memset(base() + rex::IndirectEntryOffset(kTableOnly), 0, 8);
  const auto r = Call(tb::slots::SeamCallsThroughPointer, {kTableOnly});
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.r3, 42u);
  EXPECT_EQ(runs, 1);
  // Its entry filled and no table in force, the call reaches it from the entry
  // alone, and so the pointer resolves.
  rex::FillIndirectTable(base(), table.data());
  rex::SetFunctionTable(nullptr);
  EXPECT_TRUE(rex::IndirectTargetResolves(base(), kTableOnly));
  EXPECT_EQ(Call(tb::slots::SeamCallsThroughPointer, {kTableOnly}).r3, 42u);
  EXPECT_EQ(runs, 2);
  InstallFunctionTable();  // the bench's own table again
}

TEST_F(FunctionSeamTest, ResolverAnswersOnlyKnownAddresses) {
  rex::SetFunctionTable(nullptr);
  EXPECT_EQ(rex::runtime::ResolveIndirectFunction(0x82100000), nullptr) << "no table in force";
  InstallFunctionTable();
  EXPECT_EQ(rex::runtime::ResolveIndirectFunction(0x82100000), &tb::SeamAddOne);
  EXPECT_EQ(rex::runtime::ResolveIndirectFunction(0x821000C0), nullptr);  // declared, not built
  EXPECT_EQ(rex::runtime::ResolveIndirectFunction(0x10), nullptr);
}

}  // namespace
