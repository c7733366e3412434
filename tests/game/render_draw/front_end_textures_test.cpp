// One front-end texture entry loaded by its formatted names, through the
// run-time library's bounded print.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "game_hooks/game_hooks.h"
#include "game_resource_startup/resource_startup.h"
#include "render_draw/front_end_textures.h"
#include "render_front/render_front.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "unplaced_zero.h"
#include "world_geometry/stage_settings.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using rex::PPCContext;

// A texture entry is four words: main texture, second texture, width, height.
constexpr uint32_t kEntry = 0x30000000;
constexpr uint32_t kName = 0x30000100;
constexpr uint32_t kPrefix = 0x30000800;
constexpr uint32_t kMainTexture = 0x30001000;
constexpr uint32_t kSecondTexture = 0x30002000;

// Runs the real name formatting and replaces only the resource lookup, which answers from a table
// of names and records each name asked for.
class FrontEndTexturesTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The prefix fills the first %s and the name the second: "front\" and "radar" give
    // "front\radar.tex".
    WriteString(draw::kImageMainNameFormat, "%s%s.tex");
    WriteString(draw::kImageSecondNameFormat, "%s%s_alt.tex");
    WriteString(kPrefix, "front\\");
    WriteString(kName, "radar");
    // Width and height are halfwords at + 36 and + 38. The two textures differ in both, so an
    // entry's size shows which one it was taken from.
    WriteU16(kMainTexture + 36, 64), WriteU16(kMainTexture + 38, 32);
    WriteU16(kSecondTexture + 36, 16), WriteU16(kSecondTexture + 38, 8);
    Double(slots::FindNamedResource, [this](PPCContext& c, uint8_t* b) {
      const std::string name = ReadString(c.r3.u32);
      looked_up_.push_back(name);
      auto it = known_.find(name);
      // On a miss the out word is left untouched, so what the entry then holds is the loader's
      // doing.
      if (it != known_.end()) Store32(b, c.r5.u32, it->second);
    });
  }
  // A size of -1 asks for the texture's own; any other value used here is fixed. The cast keeps
  // its bit pattern for the guest register.
  void Load(int32_t w, int32_t h) {
    ASSERT_FALSE(Call(slots::LoadTextureByFormattedName,
                      {kEntry, kName, kPrefix, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
                     .stopped);
  }
  std::map<std::string, uint32_t> known_;
  std::vector<std::string> looked_up_;
  // The next two are filled only by the portrait hook test, from inside the hook's double.
  uint32_t portraits_before_hook_ = 0;
  size_t lookups_before_hook_ = 0;
};

TEST_F(FrontEndTexturesTest, LoadsBothNamesOnceAndSizesFromTheMainTexture) {
  known_ = {{"front\\radar.tex", kMainTexture}, {"front\\radar_alt.tex", kSecondTexture}};
  // Width and height are decided separately: -1 takes 64 from the texture, while 12 stays although
  // the texture is 32 high.
  Load(-1, 12);
  EXPECT_EQ(looked_up_, (std::vector<std::string>{"front\\radar_alt.tex", "front\\radar.tex"}));
  EXPECT_EQ(ReadU32(kEntry), kMainTexture);
  EXPECT_EQ(ReadU32(kEntry + 4), kSecondTexture);
  EXPECT_EQ(ReadU32(kEntry + 8), 64u);
  EXPECT_EQ(ReadU32(kEntry + 12), 12u);
  // Loaded: a second call looks nothing up and keeps the size.
  WriteU32(kEntry + 8, 99);
  Load(-1, -1);
  EXPECT_EQ(looked_up_.size(), 2u);
  EXPECT_EQ(ReadU32(kEntry + 8), 99u);
}

TEST_F(FrontEndTexturesTest, MissingMainTextureSizesFromTheSecondAndIsTriedAgain) {
  known_ = {{"front\\radar_alt.tex", kSecondTexture}};
  // With no main texture, the second one's 16 x 8 is used instead.
  Load(-1, -1);
  EXPECT_EQ(ReadU32(kEntry), 0u);
  EXPECT_EQ(ReadU32(kEntry + 8), 16u);
  EXPECT_EQ(ReadU32(kEntry + 12), 8u);
  Load(-1, -1);
  // Only the empty word is tried again: the second texture was found the first time, so the repeat
  // adds just the main name.
  EXPECT_EQ(looked_up_, (std::vector<std::string>{"front\\radar_alt.tex", "front\\radar.tex", "front\\radar.tex"}));

  // Neither found: a fixed size is still written, a texture's size is not.
  WriteU32(kEntry + 4, 0);
  // The filler is no possible size here, so finding it afterwards proves that the word was not
  // written.
  WriteU32(kEntry + 8, 0xEEEEEEEE), WriteU32(kEntry + 12, 0xEEEEEEEE);
  known_.clear();
  Load(5, -1);
  EXPECT_EQ(ReadU32(kEntry + 8), 5u);
  EXPECT_EQ(ReadU32(kEntry + 12), 0xEEEEEEEEu);
  WriteU32(kEntry + 8, 0xEEEEEEEE);
  Load(-1, 5);
  EXPECT_EQ(ReadU32(kEntry + 8), 0xEEEEEEEEu);
  EXPECT_EQ(ReadU32(kEntry + 12), 5u);
}

TEST_F(FrontEndTexturesTest, LongNamesAreCutAtTheirBuffer) {
  const std::string long_name(300, 'n');
  WriteString(kName, long_name);
  // The second texture counts as loaded already, which leaves the main name as the only lookup.
  WriteU32(kEntry + 4, kSecondTexture);
  Load(1, 1);
  ASSERT_EQ(looked_up_.size(), 1u);
  // One byte of the buffer goes to the terminator. The cut falls at the end, so the ".tex" is lost
  // along with the tail of the name.
  EXPECT_EQ(looked_up_[0].size(), draw::kTextureNameSize - 1);
  EXPECT_EQ(looked_up_[0], ("front\\" + long_name).substr(0, draw::kTextureNameSize - 1));
}

TEST_F(FrontEndTexturesTest, TextureResourceByRecordKind) {
  // Kind 1 holds the resource itself at + 52, kind 4 holds a pointer to an array whose first word
  // is the answer, and kind 6 leaves the out word alone.
  constexpr uint32_t kRecord = 0x30003000, kOut = 0x30003100, kArray = 0x30003200;
  struct Case {
    uint32_t kind, expected;
  } cases[] = {{1, 0xD3D}, {4, 0xA77}, {6, 0xEEEEEEEE}};
  // The array lies outside both records, so it is written once and serves the odd address as well.
  WriteU32(kArray, 0xA77);
  // Records lie in the resources that hold them, odd addresses too.
  for (const uint32_t record : {kRecord, kRecord + 0x401}) {
    for (const Case& c : cases) {
      WriteU32(record + 28, c.kind);
      WriteU32(record + 52, c.kind == 4 ? kArray : 0xD3D);
      WriteU32(kOut, 0xEEEEEEEE);
      Call(slots::GetTextureResource, {record, kOut});
      EXPECT_EQ(ReadU32(kOut), c.expected) << c.kind << " at " << record;
    }
    WriteU16(record + 36, 640);
    WriteU16(record + 38, 480);
    EXPECT_EQ(Call(slots::TextureWidth, {record}).u32(), 640u) << record;
    EXPECT_EQ(Call(slots::TextureHeight, {record}).u32(), 480u) << record;
  }
}

// The indexed accessor agrees with the first-texture one at index 0 and
// reads the array's word i beyond it.
TEST_F(FrontEndTexturesTest, IndexedTextureResourceReadsTheArraysWord) {
  // The out words of the two accessors are neighbours, so each result stays readable while they
  // are compared.
  constexpr uint32_t kRecord = 0x30003000, kOut = 0x30003100, kFirst = 0x30003104, kArray = 0x30003200;
  WriteU32(kArray, 0xA0), WriteU32(kArray + 4, 0xA1), WriteU32(kArray + 8, 0xA2);
  WriteU32(kRecord + 28, 4);
  WriteU32(kRecord + 52, kArray);
  Call(slots::GetTextureResource, {kRecord, kFirst});
  Call(slots::GetTextureResourceAt, {kRecord, 0, kOut});
  EXPECT_EQ(ReadU32(kOut), ReadU32(kFirst));
  Call(slots::GetTextureResourceAt, {kRecord, 2, kOut});
  // Index 2 reads the word at array + 8.
  EXPECT_EQ(ReadU32(kOut), 0xA2u);
  WriteU32(kRecord + 28, 1);
  Call(slots::GetTextureResourceAt, {kRecord, 2, kOut});
  // For kind 1 the word at + 52 is the answer as it stands, here the array's address, and is not
  // followed.
  EXPECT_EQ(ReadU32(kOut), kArray) << "one texture: the index is not used";
  WriteU32(kRecord + 28, 6);
  WriteU32(kOut, 0xEEEEEEEE);
  Call(slots::GetTextureResourceAt, {kRecord, 2, kOut});
  EXPECT_EQ(ReadU32(kOut), 0xEEEEEEEEu);
  EXPECT_FALSE(Call(slots::EmptyRoutine).stopped);
}

// The whole list on a stage switch.
class FrontEndTextureListTest : public FrontEndTexturesTest {
 protected:
  static constexpr uint32_t kNames = 0x30010000;
  // 259 entries: 189 with a name from the table, n0 to n188, and 70 numbered ones.
  static constexpr uint32_t kListLookups = 2 * 259;  // two names for every entry
  // The numbered ones are 30 in the first series, 0 to 29, and 40 in the second, 1 to 40.
  static constexpr uint32_t kSeriesLookups = 2 * 70;
  void SetUp() override {
    FrontEndTexturesTest::SetUp();
    // Each prefix text carries the low half of its own address in decimal, so a looked-up name
    // tells which prefix it was built with.
    for (uint32_t prefix : {draw::kFrontEndPrefixA, draw::kFrontEndPrefixB, draw::kFrontEndPrefixC,
                            draw::kFrontEndPrefixD, draw::kFrontEndPrefixE, draw::kNumberedSeriesTwoPrefix,
                            draw::kPortraitPrefix, draw::kNameTablePrefix, draw::kEnvironmentPicturePrefix})
      WriteString(prefix, "p" + std::to_string(prefix & 0xFFFF) + "\\");
    WriteString(draw::kNumberedSeriesOneFormat, "one%d");
    WriteString(draw::kNumberedSeriesTwoFormat, "two%d");
    // Every lookup finds a 64 x 32 texture.
    Double(slots::FindNamedResource, [this](PPCContext& c, uint8_t* b) {
      looked_up_.push_back(ReadString(c.r3.u32));
      Store32(b, c.r5.u32, kMainTexture);
    });
    // The picture double answers an entry address from its key, 16 bytes per key: key 50 gives
    // 0x30020000 + 800. The entries are thus kept apart by key.
    log_.Watch(*this, {&slots::tb_portraits_load, &slots::StageSettingsPicture},
               {{"StageSettingsPicture",
                 [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x30020000 + 16 * c.r3.u32; }}});
  }
  // Fills the table of name pointers with "n0", "n1" and so on, so a name's number is its place in
  // the table. Without this call only the numbered series have names.
  void NameEveryEntry() {
    for (uint32_t i = 0; i < draw::kFrontEndEntryNameCount; ++i) {
      WriteString(kNames + 16 * i, "n" + std::to_string(i));
      WriteU32(draw::kFrontEndEntryNames + 4 * i, kNames + 16 * i);
    }
  }
  void LoadList() { ASSERT_FALSE(Call(slots::LoadFrontEndTextures, {}).stopped); }
  bool LookedUp(const std::string& name) const {
    return std::find(looked_up_.begin(), looked_up_.end(), name) != looked_up_.end();
  }
  tb::test::CallLog log_;
};

TEST_F(FrontEndTextureListTest, EveryEntryOnceInTheListsOrderAndNothingAgainAfterASwitch) {
  NameEveryEntry();
  LoadList();
  // 518 lookups: an exact count, so an entry loaded twice or left out shows up here.
  ASSERT_EQ(looked_up_.size(), kListLookups);
  EXPECT_EQ(looked_up_[0], "p34364\\n0_alt.tex");  // the first name, second texture first
  EXPECT_EQ(looked_up_[1], "p34364\\n0.tex");
  // Fixed sizes stay; the others take the texture's.
  EXPECT_EQ(ReadU32(0x83066D88 + 8), 32u);
  // A fixed 7 x 8 is kept, although the texture found is 64 x 32.
  EXPECT_EQ(ReadU32(0x83066E68 + 8), 7u);
  EXPECT_EQ(ReadU32(0x83066E68 + 12), 8u);
  EXPECT_EQ(ReadU32(0x83066F98 + 8), 16u);
  EXPECT_EQ(ReadU32(0x83066F58 + 8), 64u);
  EXPECT_EQ(ReadU32(0x83067388 + 12), 32u);
  // The numbered series count 0..29 and 1..40.
  EXPECT_TRUE(LookedUp("p24652\\one0.tex") && LookedUp("p24652\\one29.tex"));
  EXPECT_FALSE(LookedUp("p24652\\one30.tex"));
  EXPECT_TRUE(LookedUp("p33400\\two1.tex") && LookedUp("p33400\\two40.tex"));
  // The second series starts at 1 but fills its entries from index 0, so number 40 sits in entry
  // 39.
  EXPECT_FALSE(LookedUp("p33400\\two0.tex"));
  EXPECT_EQ(ReadU32(draw::kNumberedSeriesTwo + 16 * 39), kMainTexture);
  // The last names go to the stage pictures, at their fixed size.
  EXPECT_EQ(looked_up_.back(), "p24752\\n188.tex");
  // Key 50 is the last stage picture asked for, and 68 x 44 is its fixed size.
  EXPECT_EQ(ReadU32(0x30020000 + 16 * 50 + 8), 68u);
  EXPECT_EQ(ReadU32(0x30020000 + 16 * 50 + 12), 44u);

  LoadList();
  // The count does not move: all texture words are filled, so the second pass asks for nothing.
  EXPECT_EQ(looked_up_.size(), kListLookups);
}

TEST_F(FrontEndTextureListTest, ThePortraitHookFollowsThePortraitsAndGetsTheirPrefix) {
  NameEveryEntry();
  log_.Watch(*this, slots::tb_portraits_load, [this](PPCContext& c, uint8_t* b) {
    // The hook is handed the address of a word, and that word holds the prefix's address, hence
    // the extra load.
    EXPECT_EQ(Load32(b, c.r3.u32), draw::kPortraitPrefix);
    // Read while the hook runs: a later check could not tell whether the portraits were loaded
    // before it or after.
    portraits_before_hook_ = Load32(b, kPortraitTable + 16 * 26);
    lookups_before_hook_ = looked_up_.size();
  });
  LoadList();
  EXPECT_EQ(log_.Count("tb_portraits_load"), 1u);
  EXPECT_EQ(portraits_before_hook_, kMainTexture);
  // 76 entries with two names each are still to come: 518 - 152 = 366 lookups so far. 26 of them
  // are stage pictures, which leaves 50 for the name table.
  EXPECT_EQ(lookups_before_hook_, kListLookups - 2 * 76);  // the name table and stage pictures come after
  auto keys = log_.Calls("StageSettingsPicture");
  ASSERT_EQ(keys.size(), 26u);
  // The keys are not a plain count: the first is 9, the third 22 and the last 50, so their order
  // matters as well as their number.
  EXPECT_EQ(keys.front().r[0], 9u);
  EXPECT_EQ(keys[2].r[0], 22u);
  EXPECT_EQ(keys.back().r[0], 50u);
}

TEST_F(FrontEndTextureListTest, AnEntryWithoutAKnownNameIsNotLookedUpButKeepsItsFixedSize) {
  // This entry takes its size from its texture. The filler shows that without a texture no size is
  // written.
  WriteU32(0x83067388 + 8, 0xEEEEEEEE);
  LoadList();
  EXPECT_EQ(looked_up_.size(), kSeriesLookups);  // the numbered series need no name
  EXPECT_EQ(ReadU32(0x83066D88), 0u);
  // The fixed size is written even though the entry's texture word stays 0.
  EXPECT_EQ(ReadU32(0x83066D88 + 8), 32u);
  EXPECT_EQ(ReadU32(0x83067388 + 8), 0xEEEEEEEEu);
  // The hook still runs once when no portrait has a name.
  EXPECT_EQ(log_.Count("tb_portraits_load"), 1u);
}

// The stage pictures are the stage grid's: without their names a line of
// their own says the grid shows none, once.
TEST_F(FrontEndTextureListTest, StagePicturesWithoutNamesSayTheGridShowsNoPicture) {
  // The line is given once, so its state is cleared first; otherwise an earlier test that caused
  // it could keep it from appearing here.
  ResetUnplacedZeroForTesting();
  const std::string line = "reads 0: the stage pictures among them are not named: the stage grid's cells show no picture";
  const auto lines = [&](const tb::test::LogCapture& log) {
    const auto all = log.lines();
    // Matches part of a line, so whatever the log puts in front of the text does not matter.
    return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
  };
  NameEveryEntry();
  {
    // This capture ends with its block, before the second load, so the two counts stay separate.
    tb::test::LogCapture log;
    LoadList();
    EXPECT_EQ(lines(log), 0);
  }
  // The 26 stage pictures' names are the list's last.
  for (uint32_t i = draw::kFrontEndEntryNameCount - 26; i < draw::kFrontEndEntryNameCount; ++i)
    WriteU32(draw::kFrontEndEntryNames + 4 * i, 0);
  tb::test::LogCapture log;
  LoadList();
  // One line for all 26 pictures, not one each. The first load had already filled their textures,
  // so the line depends on the names and not on what is loaded.
  EXPECT_EQ(lines(log), 1);
}

// Every fixed size of the list as the game gives it, each kept over the
// found 64 x 32 texture, and an entry sized from its texture beside them.
TEST_F(FrontEndTextureListTest, FixedSizesAreTheListsAndTheOthersTheTexturesOwn) {
  NameEveryEntry();
  LoadList();
  struct Size {
    uint32_t entry, width, height;
  };
  // Rows of 64 x 32 match the texture that every lookup finds. The other rows differ from it in at
  // least one dimension, so they show a fixed size winning over the texture's.
  const Size sizes[] = {
      {0x83066D88, 32, 32}, {0x83066D08, 32, 32}, {0x83067378, 5, 12},  {0x83066DB8, 5, 28},  {0x83067368, 6, 20},
      {0x83066D78, 6, 24},  {0x83066778, 8, 21},  {0x83066DE8, 7, 22},  {0x83067118, 14, 14}, {0x83066D98, 14, 18},
      {0x83066768, 5, 15},  {0x83066E08, 5, 12},  {0x83066788, 14, 14}, {0x83066B18, 14, 14}, {0x830667E8, 14, 14},
      {0x83066DF8, 7, 22},  {0x83066E48, 15, 15}, {0x83066E58, 20, 20}, {0x83066E68, 7, 8},   {0x83066E78, 68, 44},
      {0x83066F38, 32, 32}, {0x83066F68, 16, 16}, {0x83066F78, 16, 16}, {0x83066F88, 16, 16}, {0x83066F98, 16, 16},
      {0x83066FA8, 16, 16}, {0x83066B28, 64, 32}, {0x83066E88, 64, 32}, {0x83066F58, 64, 32},
  };
  for (const Size& z : sizes) {
    // The entry's address is printed in hex, as the table writes it, so a failing row can be found
    // by searching for it.
    EXPECT_EQ(ReadU32(z.entry + 8), z.width) << std::hex << z.entry;
    EXPECT_EQ(ReadU32(z.entry + 12), z.height) << std::hex << z.entry;
  }
}

}  // namespace
