// Text banks loaded from their package files by name, through the real
// resource system, as the synthetic game ships them.
#include <string>

#include "game/core_resources/package_bench.h"
#include "render_text/text_bank.h"
#include "support/text_bank_package.h"

namespace {

using namespace tb;

class TextBankPackageTest : public tb::test::PackageBench {
 protected:
  static constexpr uint32_t kMissText = 0x40500000;
  void SetUp() override {
    PackageBench::SetUp();
    WriteString(kTextBankNameFormat, "%s%s.pkg");
    WriteString(kTextBankNamePrefix, "game:\\");
    for (int32_t bank = 0; bank < kTextBankCount; ++bank)
      WriteU32(kTextBankNames + 4 * bank, GuestString("text" + std::to_string(bank)));
    WriteU16(kMissText, 'm');
    WriteU32(kTextMissWord, kMissText);
  }
  void Ship(int32_t bank, const tb::test::TextBankTexts& texts, const std::string& type = "nil") {
    WriteFile("text" + std::to_string(bank) + ".pkg", tb::test::TextBankPackage(Spec(), kDefaultName, type, texts));
  }
  std::u16string ById(uint32_t id) {
    std::u16string s;
    for (uint32_t at = Call(slots::TextById, {id}).u32(); ReadU16(at) != 0; at += 2) s.push_back(char16_t(ReadU16(at)));
    return s;
  }
};

TEST_F(TextBankPackageTest, ABankFileAnswersItsTextsAndOthersStayUnloaded) {
  Ship(3, {{3072, u"first"}, {3080, u"second"}});
  ASSERT_FALSE(Call(slots::LoadTextBank, {3}).stopped);
  EXPECT_EQ(ById(3072), u"first");
  EXPECT_EQ(ById(3080), u"second");
  EXPECT_EQ(ById(3073), u"m");  // a loaded bank without the id: the miss text
  Call(slots::LoadTextBank, {4});  // no file
  EXPECT_EQ(ReadU32(kTextBankResources + 16), 0u);
  EXPECT_EQ(Call(slots::TextById, {4096}).u32(), kTextNotLoaded);
}

TEST_F(TextBankPackageTest, AnEntryWhoseTypeHandlerAnswersNonZeroIsNotKept) {
  DoubleReturning(slots::TestTypeHandler, 1);  // the handler claims the entry
  Ship(5, {{5120, u"kept?"}}, kTestType);
  Call(slots::LoadTextBank, {5});
  EXPECT_EQ(ReadU32(kTextBankResources + 20), 0u);
  EXPECT_EQ(Call(slots::TextById, {5120}).u32(), kTextNotLoaded);
}

}  // namespace
