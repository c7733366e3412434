// Font definitions read from a data folder made here, the pack registry and
// its failures.
#include <gtest/gtest.h>

#include "atlas_font_bench.h"
#include "consolelib/file_io.h"

namespace {

using namespace tb;
using tb::test::BuildPack;
using tb::test::PackGlyph;

constexpr uint32_t kFail = 0x80004005u;

// Each definition is an id, two pairs of pack and name lines (low half, then high half) and an
// optional shift line. The first path carries the game: prefix and the others do not, so both
// spellings are tried; font 7 leaves out one scale and names a pack that WritePacks does not make.
const char kTwoDefinitions[] =
    "; latin and asian\n"
    "3\n"
    "pack game:\\fonts\\latin.pak 0.5\n"
    "name latin\n"
    "pack fonts\\asia.pak 0.75\n"
    "name asia\n"
    "shift 2\n"
    "\n"
    "7\n"
    "pack fonts\\latin.pak\n"
    "name latin\n"
    "pack fonts\\missing.pak 2.0\n"
    "name missing\n";

class FontPacksTest : public tb::test::AtlasFontBench {
 protected:
  void WritePacks() {
    WriteData("fonts/latin.pak", BuildPack({{'A', {1, 8, 1}, std::vector<uint8_t>(32, 0x11)}}, 4));
    // The single glyph 0x3042 needs an index of 8 * 12354 = 98832 bytes before compression, so
    // this pack also covers a large, nearly empty index.
    WriteData("fonts/asia.pak", BuildPack({{0x3042, {0, 12, 0}, std::vector<uint8_t>(16, 0xE4)}}, 2));
  }
  uint32_t Load(const std::string& text) {
    WriteData("fonts/defs.txt", text);
    return Call(slots::LoadFontDefinitions, {GuestText("game:\\fonts\\defs.txt")}).u32();
  }
  // The pointer looks straight into guest memory, so it holds only until ReleaseNamedData frees
  // the map; null means the id has no definition.
  const FontDefinition* Definition(uint32_t id) {
    const uint32_t node = guest_map::Find(base(), ReadU32(kFontDefinitionsWord), id);
    return node ? &View<FontDefinition>(base(), node + guest_map::kNodeValue) : nullptr;
  }
  // Writes a key to one fixed guest word and returns its address: pack 1 gives 0x00410100, with
  // 'A' in the upper half. The next call overwrites the word, so a key must be used before another
  // is made.
  uint32_t Key(uint8_t pack) {
    WriteU32(0x82FA0000, 0x00410000u | (uint32_t(pack) << 8));
    return 0x82FA0000;
  }
};

TEST_F(FontPacksTest, DefinitionsAreParsedAndEachPackRegisteredOnce) {
  WritePacks();
  tb::test::LogCapture log;
  ASSERT_EQ(Load(kTwoDefinitions), 0u);
  const FontDefinition* a = Definition(3);
  const FontDefinition* b = Definition(7);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->id, 3);
  EXPECT_EQ(a->pack_low, 0);
  EXPECT_EQ(a->pack_high, 1);
  EXPECT_EQ(a->extra, 2);
  EXPECT_EQ(float(a->scale_low), 0.5f);
  EXPECT_EQ(float(a->scale_high), 0.75f);
  // The same pack name gives the same id; a path line without its float
  // takes the default; a missing pack is skipped with no pack id.
  EXPECT_EQ(b->pack_low, 0);
  EXPECT_EQ(float(b->scale_low), 1.0f);
  EXPECT_EQ(b->pack_high, kNoFontPack);
  EXPECT_EQ(b->extra, 0);
  EXPECT_TRUE(log.Contains("not found"));
  EXPECT_FALSE(log.Contains("Font file")) << "a missing pack is not read";
  // Four pack lines give two records: latin appears twice and the missing file gets none.
  EXPECT_EQ(ReadU32(kFontPackCountWord), 2u);

  // The pack record: the index copy from byte 5 on, the header bytes, the name.
  const std::string latin = BuildPack({{'A', {1, 8, 1}, std::vector<uint8_t>(32, 0x11)}}, 4);
  // The id is passed directly here, not by address, and 0x100 still reaches pack 0 because only
  // the low byte selects.
  const uint32_t index = Call(slots::FontPackIndex, {0x100}).u32();
  ASSERT_NE(index, 0u);
  EXPECT_EQ(ReadU8(index), uint8_t(latin[5]));
  EXPECT_EQ(ReadU8(index + 1), uint8_t(latin[6]));
  EXPECT_EQ(Call(slots::FontPackBits, {Key(0)}).u32(), 4u);
  EXPECT_EQ(Call(slots::FontPackBits, {Key(1)}).u32(), 2u);
  EXPECT_EQ(ReadString(Call(slots::FontPackName, {Key(1)}).u32()), "asia");
  EXPECT_EQ(Call(slots::FontPackName, {Key(9)}).u32(), 0u);
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);

  // Unloading frees every copy, node and map.
  EXPECT_EQ(Call(slots::ReleaseNamedData).u32(), 0u);
  EXPECT_EQ(ReadU32(kFontPacksWord), 0u);
  EXPECT_EQ(ReadU32(kFontDefinitionsWord), 0u);
  EXPECT_EQ(ReadU32(kFontPackCountWord), 0u);
  EXPECT_EQ(Call(slots::FontPackBits, {Key(0)}).u32(), 0u);
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(FontPacksTest, BrokenDefinitionsAndPacksFail) {
  WritePacks();
  WriteData("fonts/v2.pak", BuildPack({{'A', {1, 8, 1}, {0}}}, 4, 2));
  // The length is given because the bytes include a zero, at which a plain C string would end.
  WriteData("fonts/short.pak", std::string("\x01\x00\x07", 3));
  struct Case {
    const char* name;
    std::string text;
    uint32_t result;
    const char* logged;
  };
  // An empty file is a success with no definitions, while a file holding only a comment fails. A
  // short pack is logged and the load goes on, but a wrong version fails the whole load. No file
  // named a exists; it fills the second half so that the definition is complete.
  const Case cases[] = {
      {"empty file", "", 0, nullptr},
      {"id 255, the last", "255\npack fonts\\latin.pak 1\nname latin\npack fonts\\asia.pak 1\nname asia\n", 0,
       nullptr},
      {"id above 255", "256\npack fonts\\latin.pak 1\nname latin\n", kFail, "out of range"},
      {"negative id", "-1\npack fonts\\latin.pak 1\nname latin\n", kFail, "out of range"},
      {"cut short", "4\npack fonts\\latin.pak 1\nname latin\npack fonts\\asia.pak 1\n", kFail,
       "not loaded"},
      {"comment at the end", "; nothing follows", kFail, "not loaded"},
      {"pack of another version", "4\npack fonts\\v2.pak 1\nname v2\npack a 1\nname b\n", kFail,
       "v2.pak has version 2"},
      {"pack shorter than its header", "4\npack fonts\\short.pak 1\nname s\npack a 1\nname b\n", 0,
       "short.pak is shorter than its header (3 bytes)"},
  };
  for (const Case& c : cases) {
    tb::test::LogCapture log;
    EXPECT_EQ(Load(c.text), c.result) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    }
    // Runs after failed loads too, so that whatever was registered before the load stopped is
    // freed and cannot carry over into the next case.
    Call(slots::ReleaseNamedData);
    EXPECT_EQ(LiveBlocks(), 0u) << c.name;
    EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u) << c.name;
  }
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::LoadFontDefinitions, {GuestText("fonts\\none.txt")}).u32(), kFail);
  EXPECT_TRUE(log.Contains("not found"));
  // A path out of the data folder names no file.
  EXPECT_EQ(Call(slots::LoadFontDefinitions, {GuestText("..\\etc\\passwd")}).u32(), kFail);
}

TEST_F(FontPacksTest, AnUnparsedIdKeepsThePreviousOneAndTheFirstDefinitionStays) {
  WritePacks();
  ASSERT_EQ(Load("5\npack fonts\\latin.pak 1\nname latin\npack fonts\\asia.pak 1\nname asia\n"
                 "five\npack fonts\\asia.pak 1\nname asia\npack fonts\\asia.pak 1\nname asia\n"),
            0u);
  ASSERT_NE(Definition(5), nullptr);
  // The word five does not parse, so the second block also counts as 5 and is dropped as a
  // duplicate. Its low pack would be asia, id 1; 0 shows that latin from the first block stayed.
  EXPECT_EQ(Definition(5)->pack_low, 0);
  EXPECT_EQ(Definition(0), nullptr);
  EXPECT_EQ(ReadU32(ReadU32(kFontDefinitionsWord) + guest_map::kSize), 1u) << "one node for the id";
}

// A line ends at its line feed: a name line without its name leaves the pack
// unnamed rather than taking the next line's first word.
TEST_F(FontPacksTest, ANameLineWithoutItsNameNamesNothing) {
  WritePacks();
  ASSERT_EQ(Load("3\npack fonts\\latin.pak 1\nname\npack fonts\\asia.pak 1\nname asia\n"), 0u);
  // Reading on past the line feed would have named this pack "pack".
  EXPECT_EQ(ReadString(Call(slots::FontPackName, {Key(0)}).u32()), "");
  EXPECT_EQ(ReadString(Call(slots::FontPackName, {Key(1)}).u32()), "asia");
  Call(slots::ReleaseNamedData);
}

TEST_F(FontPacksTest, FailedAllocationsAreRefusedWithALogLine) {
  WritePacks();
  // Each round lets n allocations through and fails the later ones, moving the failure one step
  // further into the load. The limit is lifted before the release, and a round whose load still
  // succeeds needs no log line.
  for (int n = 0; n < 8; ++n) {
    FailAllocationsAfter(n);
    tb::test::LogCapture log;
    const uint32_t result = Load(kTwoDefinitions);
    FailAllocationsAfter(-1);
    if (result != 0) {
      EXPECT_TRUE(log.Contains("memory") || log.Contains("not loaded")) << n;
    }
    Call(slots::ReleaseNamedData);
    EXPECT_EQ(LiveBlocks(), 0u) << n;
    EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u) << n;
  }
}

TEST_F(FontPacksTest, TheRegistryRefusesPastItsLastIdAndFindsNamesAgain) {
  const uint32_t data = GuestText("index");
  for (uint32_t i = 0; i < kMaxFontPacks; ++i)
    ASSERT_EQ(Call(slots::RegisterNamedData, {data, 5, GuestText("p" + std::to_string(i)), 0, 4, 0}).u32(), i);
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::RegisterNamedData, {data, 5, GuestText("one more"), 0, 4, 0}).u32(), kNoFontPack);
  EXPECT_TRUE(log.Contains("table full"));
  // A known name still gets its old id when the table is full, and the count does not move.
  EXPECT_EQ(Call(slots::RegisterNamedData, {data, 5, GuestText("p17"), 0, 4, 0}).u32(), 17u);
  EXPECT_EQ(ReadU32(kFontPackCountWord), kMaxFontPacks);
  // Removing one pack keeps the table; removing all destroys it.
  Call(slots::RemoveFontPack, {0x111});  // low byte 17
  EXPECT_EQ(Call(slots::FontPackIndex, {17}).u32(), 0u);
  EXPECT_NE(Call(slots::FontPackIndex, {18}).u32(), 0u);
  // Were ids compared on seven bits only, 145 & 127 = 17 and this pack would have gone as well.
  EXPECT_NE(Call(slots::FontPackIndex, {145}).u32(), 0u) << "17 + 128 is another pack";
  Call(slots::ReleaseNamedData);
  EXPECT_EQ(LiveBlocks(), 0u);
}

// The element asks its definition once: the taller half, each pack's cell
// height (header byte 2) at its scale; zero while a pack is missing.
TEST_F(FontPacksTest, TheLineHeightIsTheTallerHalfAndIsAskedOnce) {
  constexpr uint32_t kDefinition = 0x82FA0100, kElement = 0x82FA0200, kOther = 0x82FA0300;
  const uint32_t data = GuestText("index");
  // Registration order fixes the ids used below, and the fourth argument is the cell height: 16 *
  // 2.0 = 32 against 24 * 0.5 = 12.
  ASSERT_EQ(Call(slots::RegisterNamedData, {data, 5, GuestText("latin"), 16, 4, 0}).u32(), 0u);
  ASSERT_EQ(Call(slots::RegisterNamedData, {data, 5, GuestText("asia"), 24, 2, 0}).u32(), 1u);
  auto& d = View<FontDefinition>(base(), kDefinition);
  d.pack_low = 0;
  d.pack_high = 1;
  d.scale_low = 2.0f;   // 32
  d.scale_high = 0.5f;  // 12
  WriteU32(kElement + 20, kDefinition);
  EXPECT_FLOAT_EQ(Call(slots::GlyphCacheFontLineHeight, {kElement}).f32(), 32.0f);
  d.scale_high = 2.0f;  // 48, but the height was kept
  EXPECT_FLOAT_EQ(Call(slots::GlyphCacheFontLineHeight, {kElement}).f32(), 32.0f);
  // A second element on the same definition gets 24 * 2.0 = 48, so the kept height belongs to the
  // element and not to the definition.
  WriteU32(kOther + 20, kDefinition);
  EXPECT_FLOAT_EQ(Call(slots::GlyphCacheFontLineHeight, {kOther}).f32(), 48.0f);
  d.pack_high = kNoFontPack;
  // The definition is asked directly, since both elements would answer with the heights they kept.
  EXPECT_EQ(Call(slots::FontDefinitionLineHeight, {kDefinition}).f32(), 0.0f);
  Call(slots::ReleaseNamedData);
}

TEST_F(FontPacksTest, NextTextLineSkipsBlankRuns) {
  // "one" and its line feed take offsets 0 to 3 and the blank run 4 to 7, so "two" starts at 8 and
  // "three" at 12; no line feed follows it, hence the final 0.
  const uint32_t t = GuestText("one\n \t\r\ntwo\nthree");
  EXPECT_EQ(Call(slots::NextTextLine, {t}).u32(), t + 8);
  EXPECT_EQ(Call(slots::NextTextLine, {t + 8}).u32(), t + 12);
  EXPECT_EQ(Call(slots::NextTextLine, {t + 12}).u32(), 0u);
}

}  // namespace
