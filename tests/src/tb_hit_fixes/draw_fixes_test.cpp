// Command lists edited around a part draw: rigid classic heads and the
// glass block of a broken window.
#include "game_hooks/game_hooks.h"
#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "tb_hit_fixes/draw_fixes.h"
#include "tb_hit_fixes/hit_fixes.h"

namespace tb::test {
namespace {

using namespace tb::hits;

// Writes command blocks one after another.
class ListWriter {
 public:
  ListWriter(GuestBench& bench, uint8_t* base, uint32_t start) : base_(base), at_(start) {}
  uint32_t Block(uint32_t command, std::vector<uint32_t> words) {
    const uint32_t a = at_;
    const uint32_t length = 4 + 4 * static_cast<uint32_t>(words.size());
    Store32(base_, a, length << 16 | command << 8);
    for (size_t i = 0; i < words.size(); ++i) Store32(base_, a + 4 + 4 * static_cast<uint32_t>(i), words[i]);
    at_ += length;
    return a;
  }
  // A block of this length whose words are a pattern, not a command's.
  uint32_t Short(uint32_t command, uint32_t length) {
    const uint32_t a = at_;
    Store32(base_, a, length << 16 | command << 8);
    for (uint32_t i = 4; i < length; ++i) Store8(base_, a + i, 0x5A);
    at_ += length;
    return a;
  }
  uint32_t at() const { return at_; }

 private:
  uint8_t* base_;
  uint32_t at_;
};

class DrawFixes : public GuestBench {
 protected:
  static constexpr uint32_t kRecord = 0x40100000, kHeader = 0x40100200, kPair = 0x40100400;
  static constexpr uint32_t kList = 0x40110000, kWord = 0x40101000;
  static constexpr uint32_t kDoor = 0x40120000, kInstance = 0x40120400, kInstanceHeader = 0x40120800;
  void SetUp() override {
    GuestBench::SetUp();
    ResetHitFixesForTesting();
    ResetDrawFixesForTesting();
    ASSERT_TRUE(rex::cvar::SetFlagByName("tb_classic_heads_rigid", "true"));
    WriteU32(kRecord + 8, kHeader);
    WriteU32(kHeader + 236, kPair);
  }
  void TearDown() override {
    ResetHitFixesForTesting();
    ResetDrawFixesForTesting();
    GuestBench::TearDown();
  }
  void Bounds(uint32_t start, uint32_t end) {
    WriteU32(kPair, start);
    WriteU32(kPair + 4, end);
  }
  void Begin() {
    WriteU32(kWord, kRecord);
    Call(slots::tb_door_draw_begin, {kWord});
  }
  // A palette block with these bones, then a draw and the end.
  uint32_t HeadList(std::vector<uint16_t> bones) {
    ListWriter w(*this, base(), kList);
    const uint32_t count = static_cast<uint32_t>(bones.size());
    std::vector<uint32_t> words = {kList + 12, count << 16};
    for (uint16_t b : bones) words.push_back(uint32_t(b) << 16), words.push_back(0);
    w.Block(18, words);
    w.Block(22, {0});
    w.Block(29, {});
    Bounds(kList, w.at());
    return kList + 12;
  }
  // The door's broken window, drawn through instance kInstance: a list of
  // a draw, the glass draw and the next one.
  struct BrokenWindow {
    uint32_t glass, next, end;
  };
  BrokenWindow BrokenWindowList() {
    WriteU32(kDoor + kObjectInstance, kInstance);
    WriteU8(kDoor + kObjectHitCounter, 3);
    WriteU32(kInstance + 8, kInstanceHeader);
    WriteU32(kInstanceHeader + 32, kRecord);
    DoorWindowStates()[kDoor] = {kInstance, {}, true};
    BrokenGlassTable()[kInstance] = kDoor;
    WriteString(kRecord + 16, "game:\\original\\prop\\door\\x.bin");
    ListWriter w(*this, base(), kList);
    BrokenWindow out{};
    w.Block(22, {0});
    out.glass = w.Block(22, {0xAAAA});
    w.Block(26, {0x4702});
    w.Block(1, {13, 4});
    out.next = w.Block(22, {0});
    w.Block(29, {});
    out.end = w.at();
    return out;
  }
  std::vector<uint16_t> Bones(uint32_t entries, size_t n) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(ReadU16(entries + 8 * static_cast<uint32_t>(i)));
    return out;
  }
};

TEST_F(DrawFixes, ClassicHeadPaletteNamesTheNeckBoneOnly) {
  WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
  LogCapture log;
  const uint32_t entries = HeadList({5, 7, 7});
  Begin();
  EXPECT_EQ(Bones(entries, 3), (std::vector<uint16_t>{7, 7, 7}));
  EXPECT_TRUE(log.Contains("TBHEADS game:\\original\\head\\guard\\default.bin: head drawn rigid on the neck (3 bones"));
  WriteU16(entries + 8, 2);  // rewritten by something: mended at the next draw
  Begin();
  EXPECT_EQ(Bones(entries, 3), (std::vector<uint16_t>{7, 7, 7}));
}

// Palettes of two to eight bones are a head's: each end of the range is
// mended.
TEST_F(DrawFixes, HeadPalettesOfTwoAndOfEightBonesAreMended) {
  const std::vector<uint16_t> cases[] = {{5, 7}, {5, 7, 7, 7, 7, 7, 7, 7}};
  for (const auto& bones : cases) {
    ResetDrawFixesForTesting();
    WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
    const uint32_t entries = HeadList(bones);
    WriteU32(kList + 8, ReadU32(kList + 8) | 0xFFFF);  // the count word's low half is not the count
    Begin();
    EXPECT_EQ(Bones(entries, bones.size()), std::vector<uint16_t>(bones.size(), 7)) << bones.size() << " bones";
  }
  // The model's path is read to its 260th character: a head folder that
  // ends there is seen, one that ends a character later is not.
  for (const size_t filler : {245u, 246u}) {
    ResetDrawFixesForTesting();
    WriteString(kRecord + 16, std::string(filler, 'x') + "\\original\\head\\");
    const uint32_t entries = HeadList({5, 7});
    Begin();
    EXPECT_EQ(Bones(entries, 2), (std::vector<uint16_t>{filler == 245u ? uint16_t{7} : uint16_t{5}, 7})) << filler;
  }
}

// The walk stops at the list's first palette: a later one is not the head's.
TEST_F(DrawFixes, OnlyTheListsFirstPaletteIsTheHeads) {
  WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
  ListWriter w(*this, base(), kList);
  const auto palette = [&](std::vector<uint16_t> bones) {
    const uint32_t entries = w.at() + 12;
    std::vector<uint32_t> words = {entries, static_cast<uint32_t>(bones.size()) << 16};
    for (uint16_t b : bones) words.push_back(uint32_t(b) << 16), words.push_back(0);
    w.Block(18, words);
    return entries;
  };
  const uint32_t first = palette({5, 7, 7}), second = palette({5, 7});
  w.Block(22, {0});
  w.Block(29, {});
  Bounds(kList, w.at());
  Begin();
  EXPECT_EQ(Bones(first, 3), (std::vector<uint16_t>{7, 7, 7}));
  EXPECT_EQ(Bones(second, 2), (std::vector<uint16_t>{5, 7}));
}

// The head's list is looked through up to 0xFFFF bytes, and its palette
// may end on the list's last byte but not past it.
TEST_F(DrawFixes, AHeadPaletteCountsOnlyInsideItsListsBounds) {
  WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
  struct Case {
    uint32_t length;
    bool mended;
  } cases[] = {{0xFFFF, true}, {0x10000, false}, {28, true}, {27, false}};
  for (const Case& c : cases) {
    ResetDrawFixesForTesting();
    const uint32_t entries = HeadList({5, 7});
    Bounds(kList, kList + c.length);
    Begin();
    EXPECT_EQ(ReadU16(entries), c.mended ? 7 : 5) << c.length;
  }
  // A header without the bounds' pair: nothing is mended, whatever the
  // guest's first words (where a null pair would lie) hold.
  ResetDrawFixesForTesting();
  const uint32_t entries = HeadList({5, 7});
  WriteU32(kHeader + 236, 0);
  WriteU32(0, kList);
  WriteU32(4, kList + 28);
  Begin();
  EXPECT_EQ(ReadU16(entries), 5);
}

// Only the palette's own bones are counted and mended: the word after it
// holds a bone number in its high half and keeps it.
TEST_F(DrawFixes, OnlyThePalettesOwnBonesAreCountedAndMended) {
  WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
  struct Case {
    std::vector<uint16_t> bones, mended;
    uint32_t after;
  } cases[] = {{{7, 5}, {7, 7}, 0x00055A5Au}, {{5, 5}, {5, 5}, 0x00075A5Au}};
  for (const Case& c : cases) {
    ResetDrawFixesForTesting();
    const uint32_t entries = HeadList(c.bones);
    const uint32_t past = entries + 8 * static_cast<uint32_t>(c.bones.size());
    WriteU32(past, c.after);
    Begin();
    EXPECT_EQ(Bones(entries, c.bones.size()), c.mended) << c.bones[0];
    EXPECT_EQ(ReadU32(past), c.after) << c.bones[0];
  }
}

// The walk steps over blocks up to the list's first draw; a word below the
// smallest header (a length under 4) ends it too.
TEST_F(DrawFixes, TheHeadWalkStopsAtADrawOrAWordBelowTheSmallestHeader) {
  WriteString(kRecord + 16, "game:\\original\\head\\guard\\default.bin");
  const auto palette_at = [&](uint32_t a) {
    WriteU32(a, 28u << 16 | 18u << 8);
    WriteU32(a + 4, a + 12);
    WriteU32(a + 8, 2u << 16);
    WriteU32(a + 12, 5u << 16), WriteU32(a + 16, 0);
    WriteU32(a + 20, 7u << 16), WriteU32(a + 24, 0);
    return a + 12;
  };
  struct Case {
    uint32_t first;
    bool mended;
  } cases[] = {{0x40000, true}, {4u << 16 | 22u << 8, false}};
  for (const Case& c : cases) {
    ResetDrawFixesForTesting();
    WriteU32(kList, c.first);
    const uint32_t entries = palette_at(kList + 4);
    Bounds(kList, kList + 40);
    Begin();
    EXPECT_EQ(ReadU16(entries), c.mended ? 7 : 5) << std::hex << c.first;
  }
  // One below the smallest header: a walk that took its length of 3 would
  // read FF 00 00 00 next, a block of 0xFF00 bytes, and land on a palette.
  ResetDrawFixesForTesting();
  WriteU32(kList, 0x3FFFF);
  WriteU32(kList + 4, 0);
  uint32_t entries = palette_at(kList + 0xFF03);
  Bounds(kList, kList + 0xFFFF);
  Begin();
  EXPECT_EQ(ReadU16(entries), 5);
  // A list that ends on the guest's last byte is walked too.
  ResetDrawFixesForTesting();
  entries = palette_at(0xFFFFFFE0u);
  Bounds(0xFFFFFFE0u, 0xFFFFFFFFu);
  Begin();
  EXPECT_EQ(ReadU16(entries), 7);
}

TEST_F(DrawFixes, PalettesLeftAloneWhenNotAHeadOrNotMixed) {
  struct Case {
    const char* path;
    std::vector<uint16_t> bones;
  } cases[] = {{"game:\\original\\head\\a.bin", {7, 7}},
               {"game:\\original\\head\\b.bin", {1, 2, 3}},
               {"game:\\original\\head\\c.bin", {5}},
               {"game:\\original\\head\\d.bin", {5, 7, 7, 7, 7, 7, 7, 7, 7}},
               {"game:\\new\\head\\e.bin", {5, 7, 7}}};
  for (const auto& c : cases) {
    ResetDrawFixesForTesting();
    WriteString(kRecord + 16, c.path);
    const uint32_t entries = HeadList(c.bones);
    LogCapture log;
    Begin();
    EXPECT_EQ(Bones(entries, c.bones.size()), c.bones) << c.path;
    EXPECT_FALSE(log.Contains("TBHEADS")) << c.path;
  }
  // No record is drawn: nothing is mended, whatever the low words hold.
  ResetDrawFixesForTesting();
  WriteU32(8, kHeader);
  WriteString(16, "game:\\original\\head\\guard\\default.bin");
  const uint32_t entries = HeadList({5, 7, 7});
  WriteU32(kWord, 0);
  Call(slots::tb_door_draw_begin, {kWord});
  EXPECT_EQ(Bones(entries, 3), (std::vector<uint16_t>{5, 7, 7}));
}

TEST_F(DrawFixes, GlassBlockFoundOnlyWhenItIsTheOnlyOne) {
  // A draw is glass when a state set of state 13 to 4 follows it, before
  // the next draw, under texture 0x4702.
  struct Built {
    uint32_t first, second, end_block, end;
  };
  auto build = [&](bool first_glass, bool second_glass, uint32_t texture) {
    ListWriter w(*this, base(), kList);
    Built b{};
    b.first = w.Block(22, {0});
    w.Block(26, {texture});
    w.Block(1, {first_glass ? 13u : 12u, 4});
    b.second = w.Block(22, {0});
    w.Block(21, {0, 0x4702});
    w.Block(1, {second_glass ? 13u : 12u, 4});
    b.end_block = w.Block(29, {});
    b.end = w.at();
    return b;
  };
  auto b = build(true, false, 0x4702);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).block, b.first);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).next, b.second);
  b = build(false, true, 0x4702);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).block, b.second);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).next, b.end_block) << "the last draw: the end block follows";
  b = build(true, true, 0x4702);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).block, 0u) << "two glass blocks";
  b = build(true, false, 0x4701);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).block, 0u) << "another texture";
  b = build(false, true, 0x4701);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end).block, b.second) << "the texture from the second form's third word";
  b = build(true, false, 0x4702);
  EXPECT_EQ(FindGlassBlock(base(), kList, b.end_block).block, 0u) << "no end block inside the bounds";
  // The texture and each word of the state set are the glass's own: a value
  // a step to either side is another draw.
  struct Flag {
    uint32_t texture, state, value;
    bool glass;
  } flags[] = {{0x4702, 13, 4, true},  {0x4703, 13, 4, false}, {0x4701, 13, 4, false}, {0x4702, 14, 4, false},
               {0x4702, 12, 4, false}, {0x4702, 13, 5, false}, {0x4702, 13, 3, false}};
  for (const Flag& f : flags) {
    ListWriter w(*this, base(), kList);
    const uint32_t first = w.Block(22, {0});
    w.Block(26, {f.texture});
    w.Block(1, {f.state, f.value});
    const uint32_t second = w.Block(22, {0});
    w.Block(29, {});
    const GlassBlock found = FindGlassBlock(base(), kList, w.at());
    // None is none whole: no next block either.
    EXPECT_EQ(found.block, f.glass ? first : 0u) << std::hex << f.texture << " " << f.state << " " << f.value;
    EXPECT_EQ(found.next, f.glass ? second : 0u) << std::hex << f.texture << " " << f.state << " " << f.value;
  }
}

// An empty block of the smallest length is stepped over; a texture or state
// block too short for its words leaves the texture and the state as they
// were; the walk stops at the end block, which must lie inside the bounds.
TEST_F(DrawFixes, TheGlassWalkStepsOverShortBlocksAndStopsAtTheEndBlock) {
  ListWriter w(*this, base(), kList);
  const uint32_t glass = w.Block(22, {0});
  w.Block(0, {});
  w.Block(26, {0x4702});
  w.Short(26, 7);
  w.Short(21, 11);
  w.Block(1, {13, 4});
  w.Short(1, 11);
  const uint32_t next = w.Block(22, {0});
  w.Block(29, {0});
  const uint32_t end = w.at();
  WriteU32(end, 0);  // below the smallest header: a walk past the end block fails on it
  const GlassBlock found = FindGlassBlock(base(), kList, end);
  EXPECT_EQ(found.block, glass);
  EXPECT_EQ(found.next, next);
  EXPECT_EQ(FindGlassBlock(base(), kList, end + 4).block, glass) << "what follows the end block is not read";
  EXPECT_EQ(FindGlassBlock(base(), kList, end - 1).block, 0u) << "the end block runs a byte past the bounds";
  // A list that ends on the guest's last byte is walked too.
  ListWriter top(*this, base(), 0xFFFFFFFFu - 32);
  const uint32_t top_glass = top.Block(22, {0});
  top.Block(26, {0x4702});
  top.Block(1, {13, 4});
  top.Block(29, {});
  ASSERT_EQ(top.at(), 0xFFFFFFFFu);
  EXPECT_EQ(FindGlassBlock(base(), 0xFFFFFFFFu - 32, 0xFFFFFFFFu).block, top_glass);
}

TEST_F(DrawFixes, BrokenWindowsGlassSkippedForOneDrawAndRestoredByteForByte) {
  const BrokenWindow w = BrokenWindowList();
  const uint32_t glass = w.glass, next = w.next;
  Bounds(kList, w.end);
  std::vector<uint8_t> before(w.end - kList);
  rex::ReadBytes(base(), kList, before.data(), before.size());

  WriteU32(kWord, kInstance);
  Call(slots::RecordDrawnInstance, {kWord});
  LogCapture log;
  Begin();
  EXPECT_EQ(ReadU32(glass), 0x00081900u);
  EXPECT_EQ(ReadU32(glass + 4), next);
  EXPECT_TRUE(log.Contains("TBHITS game:\\original\\prop\\door\\x.bin: broken glass = draw list block at +8"));
  Call(slots::RestoreGlassBlock);
  std::vector<uint8_t> after(before.size());
  rex::ReadBytes(base(), kList, after.data(), after.size());
  EXPECT_EQ(after, before);
  // Restored once: a second restore writes nowhere.
  WriteU32(0, 0x5A5A5A5A);
  WriteU32(4, 0x5A5A5A5A);
  Call(slots::RestoreGlassBlock);
  EXPECT_EQ(ReadU32(0), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(4), 0x5A5A5A5Au);

  // The list rewritten since it was looked through: a block that is no
  // longer a draw is not turned into a jump.
  WriteU32(glass, 0x00081A00);
  Begin();
  EXPECT_EQ(ReadU32(glass), 0x00081A00u);
  EXPECT_EQ(ReadU32(glass + 4), 0xAAAAu);
  Call(slots::RestoreGlassBlock);
  WriteU32(glass, 0x00081600);

  // The door rebuilt with another instance: the entry goes, the glass draws.
  WriteU32(kDoor + kObjectInstance, 0x40130000);
  Begin();
  EXPECT_EQ(ReadU32(glass) & 0xFF00, 22u << 8);
  EXPECT_TRUE(BrokenGlassTable().empty());
}

// The glass is skipped for either part record of the broken window's
// instance, only while that instance is drawn and the door counts three hits.
TEST_F(DrawFixes, BrokenGlassSkippedForEitherPartWhileTheDoorCountsThreeHits) {
  const BrokenWindow w = BrokenWindowList();
  Bounds(kList, w.end);
  const auto skipped = [&](uint32_t instance) {
    WriteU32(kWord, instance);
    Call(slots::RecordDrawnInstance, {kWord});
    Begin();
    const bool jump = ReadU32(w.glass) == 0x00081900u;
    Call(slots::RestoreGlassBlock);
    return jump;
  };
  // The record as the instance's second part; the words beside it are others.
  WriteU32(kInstanceHeader + 32, 0x40100F00);
  WriteU32(kInstanceHeader + 36, 0x40100F04);
  WriteU32(kInstanceHeader + 40, kRecord);
  WriteU32(kInstanceHeader + 44, 0x40100F08);
  EXPECT_TRUE(skipped(kInstance));
  // A record that is neither part of the instance keeps its draws.
  WriteU32(kInstanceHeader + 40, 0x40100F0C);
  EXPECT_FALSE(skipped(kInstance));
  WriteU32(kInstanceHeader + 40, kRecord);
  // Another instance drawn: the entry stays for its own.
  EXPECT_FALSE(skipped(0x40130000));
  EXPECT_EQ(BrokenGlassTable().count(kInstance), 1u);
  // A count the game set back to two: a whole window again, and the entry goes.
  WriteU8(kDoor + kObjectHitCounter, 2);
  EXPECT_FALSE(skipped(kInstance));
  EXPECT_TRUE(BrokenGlassTable().empty());
}

// A broken window whose list holds no glass block is told once, and its
// draws are left as they are.
TEST_F(DrawFixes, ABrokenWindowWithoutItsGlassBlockIsToldOnceAndDrawsWhole) {
  BrokenWindowList();
  ListWriter w(*this, base(), kList);
  w.Block(22, {0});
  const uint32_t draw = w.Block(22, {0xAAAA});
  w.Block(26, {0x4701});  // another texture: no glass
  w.Block(1, {13, 4});
  w.Block(29, {});
  Bounds(kList, w.at());
  const uint32_t word = ReadU32(draw);
  // A draw header where a null block would lie: no block is none, not that.
  WriteU32(0, 0x00081600);
  WriteU32(4, 0x5A5A5A5A);
  WriteU32(kWord, kInstance);
  Call(slots::RecordDrawnInstance, {kWord});
  LogCapture log;
  const auto told = [&] {
    size_t n = 0;
    for (const auto& line : log.lines())
      n += line.find("TBHITS game:\\original\\prop\\door\\x.bin: no single glass block in its draw list; the glass "
                     "stays") != std::string::npos;
    return n;
  };
  Begin();
  Begin();
  EXPECT_EQ(ReadU32(draw), word);
  EXPECT_EQ(ReadU32(0), 0x00081600u);
  EXPECT_EQ(ReadU32(4), 0x5A5A5A5Au);
  EXPECT_EQ(told(), 1u);
  // A reset forgets what was looked through: the list is looked at again.
  ResetDrawFixesForTesting();
  WriteU32(kWord, kInstance);
  Call(slots::RecordDrawnInstance, {kWord});
  Begin();
  EXPECT_EQ(told(), 2u);
}

// An empty list is not looked through; one a byte long is, and is told.
TEST_F(DrawFixes, AnEmptyDrawListIsNotLookedThrough) {
  for (const uint32_t length : {0u, 1u}) {
    ResetDrawFixesForTesting();
    BrokenWindowList();
    Bounds(kList, kList + length);
    WriteU32(kWord, kInstance);
    Call(slots::RecordDrawnInstance, {kWord});
    LogCapture log;
    Begin();
    EXPECT_EQ(log.Contains("no single glass block in its draw list"), length == 1u) << length;
  }
}

// A draw list of 64 KiB is looked through; one a byte longer is left alone.
TEST_F(DrawFixes, ADrawListPast64KiBIsLeftAlone) {
  for (const uint32_t length : {0x10000u, 0x10001u}) {
    ResetDrawFixesForTesting();
    const BrokenWindow w = BrokenWindowList();
    Bounds(kList, kList + length);
    WriteU32(kWord, kInstance);
    Call(slots::RecordDrawnInstance, {kWord});
    Begin();
    EXPECT_EQ(ReadU32(w.glass) == 0x00081900u, length == 0x10000u) << length;
    Call(slots::RestoreGlassBlock);
    EXPECT_EQ(ReadU32(w.glass) & 0xFF00, 22u << 8) << length;
  }
}

}  // namespace
}  // namespace tb::test
