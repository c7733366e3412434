// The port's own texts that the game's fonts draw (the options list's and
// the controls' entries, the settings pages' rows and values, the key
// bindings' names and every key a binding can take) have a glyph for each
// character in both synthetic fonts, as a player's fonts have.
#include <set>
#include <string>
#include <vector>

#include "rex/ui/keybinds.h"
#include "support/guest_bench.h"
#include "synthetic_fonts.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/settings_pages.h"

namespace {

using namespace tb;
using namespace tb::menu;

class PortTextsTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetCustomTextsForTesting();
    ResetSettingsPagesForTesting();
    ResetKeyRebindForTesting();
  }
  void TearDown() override {
    ResetKeyRebindForTesting();
    ResetSettingsPagesForTesting();
    ResetCustomTextsForTesting();
    GuestBench::TearDown();
  }
  void Add(const std::string& text) { texts_.push_back(std::u16string(text.begin(), text.end())); }
  // The block's entries as the game reads them: big-endian units to the end.
  void AddCustomTexts() {
    const uint32_t block = CustomTextBlock();
    ASSERT_NE(block, 0u);
    for (uint32_t entry = 0; entry < kCustomTextCount; ++entry) {
      std::u16string text;
      for (uint32_t i = 0; i < kCustomTextMaxUnits; ++i) {
        const uint16_t unit = rex::Load16(base(), block + kCustomTextEntryBytes * entry + 2 * i);
        if (unit == 0) break;
        text.push_back(unit);
      }
      if (!text.empty()) texts_.push_back(text);
    }
  }
  std::vector<std::u16string> texts_;
};

TEST_F(PortTextsTest, EveryCharacterOfThePortsTextsHasAGlyphInBothFonts) {
  AddPcMenuTexts(base());
  AddControlsTexts(base());
  AddCustomTexts();
  const size_t custom = texts_.size();
  for (int32_t page = kMousePage; page <= kControllerPage; ++page)
    for (const Row& row : BuildPage(page)) {
      Add(row.label);
      for (const ChoiceOption& option : row.options)
        if (option.label != nullptr) Add(option.label);
      Add(RowValueText(row));
    }
  for (const RebindEntry& e : kKeyBindingTable) {
    if (e.label != nullptr) Add(e.label);
    if (e.setting != nullptr) Add(KeyDisplayName(e.setting));
  }
  for (const KeyRowSpec& e : kPageKeyRows) Add(e.label);
  for (int key = 1; key <= 254; ++key) Add(rex::ui::VirtualKeyToString(key));
  // Each walk brought texts of its own.
  ASSERT_GE(custom, 8u);
  ASSERT_GE(texts_.size(), custom + 200);

  for (auto kind : {synth::SyntheticFontKind::kMain, synth::SyntheticFontKind::kSmall}) {
    SCOPED_TRACE(static_cast<int>(kind));
    test::FontPackageSpec font;
    std::string error;
    ASSERT_TRUE(synth::SyntheticFont(kind, "main", "gpu", "dev", "tx2", font, error)) << error;
    std::set<char16_t> glyphs;
    for (const auto& g : font.glyphs) glyphs.insert(g.character);
    // The space is advanced over without a glyph.
    for (const std::u16string& text : texts_)
      for (char16_t c : text)
        EXPECT_TRUE(c == u' ' || glyphs.count(c) != 0)
            << "no glyph for " << int(c) << " in \"" << std::string(text.begin(), text.end()) << "\"";
  }
}

}  // namespace
