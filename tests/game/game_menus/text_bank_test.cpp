// Texts by id over text-bank files built in guest memory.
#include <string>
#include <utility>
#include <vector>

#include "consolelib/crt.h"
#include "game_hooks/game_hooks.h"
#include "render_text/text_bank.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "menus_bench.h"
#include "text_bank_builder.h"

namespace {

using namespace tb;
using tb::test::MenusBench;
using tb::test::TextBankFile;

// Builds bank files in guest memory, binds them to handles and asks for texts by id. An id names
// its bank by id / 1024, and the sorted records of that bank are then searched for the whole id.
// Two failures are kept apart throughout: a bank that is not loaded answers kTextNotLoaded, while
// a loaded bank without the id answers the miss text. The later tests replace the resource search
// and the pool to follow loading, then check the map from stages to banks.
class TextBankTest : public MenusBench {
 protected:
  static constexpr uint32_t kMissText = 0x40500000;
  static constexpr uint32_t kFiles = 0x40600000;
  static constexpr uint32_t kHandles = 0x40700000;

  void SetUp() override {
    MenusBench::SetUp();
    WriteU16(kMissText, 'm');
    WriteU16(kMissText + 2, 0);
    WriteU32(kTextMissWord, kMissText);
    Install();
  }
  // A bank built at its own address and bound as the loader binds it.
  uint32_t Bind(int32_t bank, const std::vector<std::pair<uint16_t, std::u16string>>& texts) {
    // Files lie 0x10000 apart in 16 places, which end exactly where the handles begin. Banks 16
    // apart share a place, so a test must not keep both bound; bank 44 goes to place 12.
    const uint32_t file = kFiles + 0x10000 * static_cast<uint32_t>(bank % 16);
    // The file holds an absolute address to its own contents, so it must be built for the place it
    // is copied to.
    const auto bytes = TextBankFile(file, texts);
    rex::WriteBytes(base(), file, bytes.data(), bytes.size());
    const uint32_t handle = kHandles + 32 * static_cast<uint32_t>(bank);
    WriteU32(kTextBankResources + 4 * bank, file);
    WriteU32(kTextBankHandles + 4 * bank, handle);
    Call(slots::TextBankBind, {file, handle});
    return handle;
  }
  std::u16string Text(uint32_t address) {
    std::u16string s;
    for (uint16_t u; (u = ReadU16(address)) != 0; address += 2) s.push_back(static_cast<char16_t>(u));
    return s;
  }
  std::u16string ById(uint32_t id) { return Text(Call(slots::TextById, {id}).u32()); }
};

TEST_F(TextBankTest, FindsTextsOfASortedBankByTheWholeId) {
  // 45096 is 44 x 1024 + 40, and the record stores the whole number. Bank 0 holds the id 40, so
  // mixing up the id and its place within the bank would show.
  Bind(44, {{45056, u"first"}, {45096, u"wanted"}, {45100, u"last"}});
  Bind(0, {{40, u"bank zero"}});
  EXPECT_EQ(ById(45096), u"wanted");
  EXPECT_EQ(ById(45056), u"first");
  EXPECT_EQ(ById(45100), u"last");
  EXPECT_EQ(ById(40), u"bank zero");
  EXPECT_EQ(ById(45097), u"m");  // lacks it: the miss text
}

TEST_F(TextBankTest, EveryRecordOfLongerBanksIsFound) {
  for (size_t n : {2u, 5u, 8u, 33u}) {
    std::vector<std::pair<uint16_t, std::u16string>> texts;
    // Ids go up in steps of 3, which leaves gaps such as 2049 to miss. Neighbouring records get
    // different letters, so landing one record off is noticed.
    for (size_t i = 0; i < n; ++i) texts.push_back({static_cast<uint16_t>(2048 + 3 * i), std::u16string(1, u'a' + i % 26)});
    Bind(2, texts);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(ById(2048 + 3 * i), texts[i].second) << n << " " << i;
    EXPECT_EQ(ById(2049), u"m") << n;
  }
}

TEST_F(TextBankTest, EmptyAndSingleRecordBanks) {
  Bind(3, {});
  EXPECT_EQ(ById(3072), u"m");
  Bind(4, {{4100, u"only"}});
  EXPECT_EQ(ById(4100), u"only");
  // The ids just below and just above a single record must both miss.
  EXPECT_EQ(ById(4099), u"m");
  EXPECT_EQ(ById(4101), u"m");
}

TEST_F(TextBankTest, AnEmptyTextIsAnsweredButTheFindReportsMinusOne) {
  const uint32_t handle = Bind(5, {{5120, u""}, {5121, u"x"}});
  const uint32_t text = Call(slots::TextById, {5120}).u32();
  EXPECT_NE(text, kMissText);
  EXPECT_EQ(ReadU16(text), 0);
  const uint32_t out = 0x40800000;
  // -1 does not mean that the id was missing: the text's address is still written to out. A text
  // that is not empty returns its id instead.
  EXPECT_EQ(Call(slots::StringTableFind, {0, handle, 5120, out}).s32(), -1);
  EXPECT_EQ(ReadU32(out), text);
  EXPECT_EQ(Call(slots::StringTableFind, {0, handle, 5121, out}).s32(), 5121);
}

TEST_F(TextBankTest, NotLoadedBlockedAndOutsideTheBanks) {
  EXPECT_EQ(Call(slots::TextById, {1024}).u32(), kTextNotLoaded);
  // Id 1024 belongs to bank 1. Its resource word alone is not enough; the handle is needed too.
  WriteU32(kTextBankResources + 4, 0x40900000);  // resource without a handle
  EXPECT_EQ(Call(slots::TextById, {1024}).u32(), kTextNotLoaded);
  const uint32_t handle = Bind(6, {{6144, u"t"}});
  // A null handle is not read, though address 0 holds a bound handle's words.
  for (uint32_t at = 0; at < sizeof(TextBankHandle); at += 4) WriteU32(at, ReadU32(handle + at));
  EXPECT_EQ(Call(slots::StringTableLookup, {0, 6144}).u32(), kMissText);
  // A non-zero word at +12 of the handle blocks the bank. The answer is then the miss text and not
  // kTextNotLoaded, although the id is there.
  WriteU32(handle + 12, 1);
  EXPECT_EQ(Call(slots::TextById, {6144}).u32(), kMissText);
  // Bank 45 is never loaded; ids from 47104 and negative ids lie past the tables.
  // Their words are not read, though bank 45's and the word after the handles
  // look bound and bank 0 is.
  Bind(0, {{40, u"bank zero"}});
  // The handle planted here is still blocked, so reading it would give the miss text, which
  // differs from the answer expected below.
  WriteU32(kTextBankResources + 4 * 45, 0x40900000);
  WriteU32(kTextBankHandles + 4 * 45, handle);
  WriteU32(kTextBankHandles + 4 * kTextBankTableWords, handle);
  // 46080 is 45 x 1024 and 47104 is 46 x 1024. As a signed number 0xFFFFFFFF is -1, and -1 / 1024
  // rounds to 0, so without a check of the sign it would land in the bound bank 0.
  for (uint32_t id : {46080u, 47104u, 61440u, 0xFFFFFFFFu, 0x80000000u})
    EXPECT_EQ(Call(slots::TextById, {id}).u32(), kTextNotLoaded) << id;
}

TEST_F(TextBankTest, ThePortsTextsComeFromItsHookFirst) {
  Double(slots::CustomTextLookupHook, [](PPCContext& c, uint8_t*) {
    const bool own = c.r3.u32 >= 61440 && c.r3.u32 <= 61695;
    if (own) c.r3.u64 = 0x40A00000 + (c.r3.u32 - 61440) * 128;
    // The second result in r4 tells whether the hook had the text. With 0 the lookup goes on to
    // the banks, as id 1024 shows.
    c.r4.u64 = own ? 1 : 0;
  });
  EXPECT_EQ(Call(slots::TextById, {61441}).u32(), 0x40A00080u);
  EXPECT_EQ(Call(slots::TextById, {1024}).u32(), kTextNotLoaded);
}

TEST_F(TextBankTest, LoadingFormatsTheNameBindsOnceAndRetriesAMissingBank) {
  WriteString(kTextBankNameFormat, "%s%s");
  WriteString(kTextBankNamePrefix, "text/");
  WriteString(0x40B00000, "bank7");
  WriteU32(kTextBankNames + 4 * 7, 0x40B00000);
  const uint32_t file = kFiles;
  const auto bytes = TextBankFile(file, {{7168, u"seven"}});
  rex::WriteBytes(base(), file, bytes.data(), bytes.size());
  bool present = false;
  std::string asked;
  auto& find = Double(slots::FindNamedResource, [&](PPCContext& c, uint8_t* b) {
    asked = ReadString(c.r3.u32);
    // A found resource is stored through the address in r5; for a missing one the word is left as
    // it was.
    if (present) Store32(b, c.r5.u32, file);
  });
  bool pool_full = false;
  auto& alloc = Double(slots::PoolAllocRaw, [&pool_full](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 20u);
    EXPECT_EQ(c.r4.u32, 0u);
    c.r3.u64 = pool_full ? 0 : kHandles;
  });
  // Only banks 0..44 load: another is told and asks for no file.
  for (int32_t bank : {-1, 45, 46}) {
    tb::test::LogCapture log;
    Call(slots::LoadTextBank, {static_cast<uint32_t>(bank)});
    EXPECT_TRUE(log.Contains("TBTEXT text bank " + std::to_string(bank) + " asked for")) << bank;
  }
  EXPECT_EQ(find.count(), 0u);
  Call(slots::LoadTextBank, {7});
  EXPECT_EQ(asked, "text/bank7");
  EXPECT_EQ(ReadU32(kTextBankResources + 28), 0u);
  EXPECT_EQ(ReadU32(kTextBankHandles + 28), 0u);
  // The handle is allocated only after the file is found, so a missing bank costs no pool memory.
  EXPECT_EQ(alloc.count(), 0u);
  present = true;
  // A pool with no room for the handle leaves the bank unloaded, bound to
  // nothing, for the next call to try again.
  pool_full = true;
  // Binding to a null handle would write its words at address 0; the pattern there must stay
  // whole.
  rex::FillBytes(base(), 0, 0x5A, 64);
  {
    tb::test::LogCapture log;
    Call(slots::LoadTextBank, {7});
    EXPECT_TRUE(log.Contains("TBTEXT no room in pool 0 for the handle of text bank 7"));
  }
  // The file was found this time, yet its resource word is 0 again, so the bank does not look half
  // loaded.
  EXPECT_EQ(ReadU32(kTextBankResources + 28), 0u);
  EXPECT_EQ(ReadU32(kTextBankHandles + 28), 0u);
  for (uint32_t a = 0; a < 64; a += 4) EXPECT_EQ(ReadU32(a), 0x5A5A5A5Au) << "a bank bound to handle 0";
  pool_full = false;
  Call(slots::LoadTextBank, {7});
  Call(slots::LoadTextBank, {7});
  // Three searches: missing, pool full, loaded. The last call finds the bank in place and neither
  // searches nor allocates, which leaves two allocations.
  EXPECT_EQ(find.count(), 3u);
  EXPECT_EQ(alloc.count(), 2u);
  EXPECT_EQ(ById(7168), u"seven");
}

TEST_F(TextBankTest, StagesMapToTheirMissionBanks) {
  tb::test::LogCapture log;
  auto& print = Double(slots::CrtDebugPrint);
  const std::pair<uint32_t, uint32_t> known[] = {{9, 30}, {20, 34}, {27, 29}, {39, 7}, {48, 1}, {54, 20}};
  for (auto [stage, bank] : known) EXPECT_EQ(Call(slots::TextBankForStage, {stage}).u32(), bank) << stage;
  EXPECT_EQ(print.count(), 0u);
  // 8 and 55 lie just outside the range of stages, the others in gaps within it. Bank 0 is the
  // answer for no mission bank.
  for (uint32_t stage : {8u, 10u, 21u, 40u, 53u, 55u}) {
    EXPECT_EQ(Call(slots::TextBankForStage, {stage}).u32(), 0u) << stage;
    // The console's debug print is told the stage too.
    EXPECT_EQ(print.last().r[0], kTextBankStageFormat) << stage;
    EXPECT_EQ(print.last().r[1], stage) << stage;
  }
  EXPECT_EQ(print.count(), 6u);
  EXPECT_TRUE(log.Contains("stage 10 has no mission text bank"));
}

// The 27 stages with mission texts each have a bank of their own.
TEST_F(TextBankTest, NoTwoStagesShareAMissionBank) {
  Double(slots::CrtDebugPrint);
  std::vector<uint32_t> stages_of(kTextBankCount);
  uint32_t with_bank = 0;
  for (uint32_t stage = 9; stage <= 54; ++stage) {
    const uint32_t bank = Call(slots::TextBankForStage, {stage}).u32();
    if (bank == 0) continue;
    ++with_bank;
    // Must stop the test here, since bank is used as an index on the next lines. In stages_of 0
    // can mean unclaimed because the stages start at 9.
    ASSERT_LT(bank, uint32_t(kTextBankCount)) << stage;
    EXPECT_EQ(stages_of[bank], 0u) << "stages " << stages_of[bank] << " and " << stage << " share bank " << bank;
    stages_of[bank] = stage;
  }
  EXPECT_EQ(with_bank, 27u);
}

TEST_F(TextBankTest, CompareTakesTheKeysLow16Bits) {
  WriteU16(0x40C00000, 40);
  EXPECT_EQ(Call(slots::TextIdCompare, {45096, 0x40C00000}).s32(), 45096 - 40);
  // 0x10028 keeps only 0x28, which is 40, and so equals the record's id.
  EXPECT_EQ(Call(slots::TextIdCompare, {0x10028, 0x40C00000}).s32(), 0);
  WriteU16(0x40C00000, 0xFFFF);
  // The record's id is read as unsigned: 0xFFFF counts as 65535 and gives -65534, where a signed
  // read would give 2.
  EXPECT_EQ(Call(slots::TextIdCompare, {1, 0x40C00000}).s32(), 1 - 0xFFFF);
}

TEST_F(TextBankTest, LoadingAllAsksForEveryBankFromTheFirstToTheLast) {
  WriteString(kTextBankNameFormat, "%s%s");
  WriteString(kTextBankNamePrefix, "text/");
  for (int32_t bank = 0; bank < kTextBankCount; ++bank) {
    const uint32_t name = 0x40B00000 + 16 * static_cast<uint32_t>(bank);
    WriteString(name, "bank" + std::to_string(bank));
    WriteU32(kTextBankNames + 4 * bank, name);
  }
  std::vector<std::string> asked;
  // Only notes the name and stores no resource, so each bank counts as missing and the loop must
  // still go on to the next.
  Double(slots::FindNamedResource, [&](PPCContext& c, uint8_t*) { asked.push_back(ReadString(c.r3.u32)); });
  tb::test::LogCapture log;
  Call(slots::LoadAllTextBanks);
  // The words logged for a bank number out of range, so their absence shows that the loop stops at
  // 44.
  EXPECT_FALSE(log.Contains("asked for")) << "no bank past the last is asked for";
  ASSERT_EQ(asked.size(), 45u);
  EXPECT_EQ(asked.front(), "text/bank0");
  EXPECT_EQ(asked.back(), "text/bank44");
}

}  // namespace
