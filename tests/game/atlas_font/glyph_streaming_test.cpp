// Glyph streaming from packs on disk: headers from the compressed index in
// one pass, a 128 KiB window read through the hook, and the completion run
// by the alertable sleep writing each glyph's nibbles into its channel.
#include <gtest/gtest.h>

#include "atlas_font_bench.h"
#include "consolelib/completions.h"
#include "consolelib/file_io.h"
#include "consolelib/zlib_stream.h"

namespace {

using namespace tb;
using tb::test::BuildPack;
using tb::test::PackGlyph;

constexpr uint32_t kDefinition = 0x82FA1000;
constexpr uint32_t kCell = 16, kTexels = kCell * kCell;

std::vector<uint8_t> Nibbles(uint8_t first, uint8_t step) {
  std::vector<uint8_t> v(kTexels / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(first + step * i);
  return v;
}

class GlyphStreamingTest : public tb::test::AtlasFontBench {
 protected:
  void SetUp() override {
    AtlasFontBench::SetUp();
    tb::completions::Reset();
    WriteF32(kTexelsPerByteDividend, 8.0f);
    WriteU32(kTextureLoadHookWord, slots::TestAtlasReadHook.guest_address());
    // The game's read routine: the window filled from the pack file at the
    // offset asked, its completion queued to the calling thread.
    Double(slots::TestAtlasReadHook, [this](PPCContext& c, uint8_t* m) {
      reads.push_back(c.r6.u32);
      const std::string name = ReadString(c.r3.u32);
      const uint32_t file = fileio::OpenFile(name, fileio::kGenericRead, fileio::kOpenExisting);
      uint32_t got = 0;
      rex::FillBytes(m, c.r4.u32, 0, c.r5.u32);
      fileio::ReadFile(m, file, c.r4.u32, c.r5.u32, c.r6.u32, true, &got);
      fileio::CloseHandle(file);
      Store32(m, kGlyphWindowBaseWord, c.r6.u32);
      const uint32_t block = Call(slots::AllocTracked, {16, 0, 0}).u32();
      read_blocks.push_back(block);
      completions::Queue(c.r7.u32, 0, 0, block);
    });
    Double(slots::ZlibInflateInit, [this](PPCContext& c, uint8_t* m) {
      ++inflate_inits;
      tb::ZlibInflateInit(c, m);
    });
  }
  void TearDown() override {
    tb::completions::Reset();
    tb::zstream::Reset();
    AtlasFontBench::TearDown();
  }
  // Definitions of font 1 over one pack (both halves), an atlas, the set.
  void Start(const std::string& pack) {
    WriteData("fonts/a.pak", pack);
    WriteData("fonts/defs.txt",
              "1\npack fonts\\a.pak 1\nname fonts\\a.pak\npack fonts\\a.pak 1\nname fonts\\a.pak\n");
    ASSERT_EQ(Call(slots::LoadFontDefinitions, {GuestText("fonts\\defs.txt")}).u32(), 0u);
    const uint32_t device = CreateDevice();
    atlas = Call(slots::CreateGlyphAtlas, {64, 64, device, kCell, kCell}).u32();
    ASSERT_NE(atlas, 0u);
    Call(slots::SetCurrentGlyphCache, {device, atlas});
    WriteU8(kDefinition + 1, 0);
    WriteU8(kDefinition + 2, 0);
    texture_bits = d3d::ReadTextureLayout(base(), View<GlyphAtlas>(base(), atlas).texture).base;
  }
  uint32_t Request(const std::u16string& s) {
    const uint32_t at = GuestText(std::string(2 * s.size() + 2, '\0'));
    for (size_t i = 0; i < s.size(); ++i) WriteU16(at + 2 * uint32_t(i), s[i]);
    return Call(slots::RequestGlyphs, {atlas, at, kDefinition}).u32();
  }
  const GlyphSlot& Slot(char16_t c) {
    WriteU32(0x82FA2000, GlyphKeyWord(c, 0));
    const uint32_t s = Call(slots::PeekGlyphSlot, {atlas, 0x82FA2000}).u32();
    EXPECT_NE(s, 0u) << char(c);
    return View<GlyphSlot>(base(), s ? s : 0x82FA3000);
  }
  uint16_t Texel(uint32_t x, uint32_t y) { return ReadU16(texture_bits + 2 * (y * 64 + x)); }
  size_t Waiting() { return ReadU32(ReadU32(kGlyphRequestsWord) + guest_map::kSize); }

  uint32_t atlas = 0, texture_bits = 0;
  std::vector<uint32_t> reads, read_blocks;
  int inflate_inits = 0;
};

TEST_F(GlyphStreamingTest, HeadersInOnePassThenTheWindowCompletesInTheSleep) {
  Start(BuildPack({{'A', {1, 8, 2}, Nibbles(0x21, 0)}, {'C', {0, 10, 1}, Nibbles(0x10, 1)}}, 4));
  EXPECT_EQ(Request(u"AC"), 1u);
  inflate_inits = 0;
  Call(slots::PumpGlyphStreaming);
  // One inflate of the index served both headers.
  EXPECT_EQ(inflate_inits, 1);
  EXPECT_EQ(Slot('A').state, kSlotAwaitingBitmap);
  EXPECT_EQ(Slot('C').width, 10);
  EXPECT_EQ(Slot('A').trailing, 2);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(ReadU32(kGlyphReadsBusyWord), 1u);
  EXPECT_EQ(completions::PendingOnThisThread(), 1u);
  // Nothing is written until the thread waits alertably.
  EXPECT_EQ(Texel(0, 0), 0u);
  const auto live_before_the_bitmaps = live_;
  Call(slots::PumpGlyphStreaming);
  EXPECT_EQ(completions::PendingOnThisThread(), 0u);
  EXPECT_EQ(ReadU32(kGlyphReadsBusyWord), 0u);
  EXPECT_EQ(Slot('A').state, kSlotReady);
  EXPECT_EQ(Slot('C').state, kSlotReady);
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_EQ(reads.size(), 1u);
  // A (channel 0): bytes 0x21 give texels 1, 2; C (channel 1): 0x10 gives 0, 1.
  EXPECT_EQ(Texel(0, 0), 0x0001u);
  EXPECT_EQ(Texel(1, 0), 0x0012u);
  EXPECT_EQ(Texel(2, 0), 0x0011u);  // C's second byte 0x11
  // The bitmaps' scratch is given back with the read's block.
  for (const auto& [block, size] : live_) EXPECT_TRUE(live_before_the_bitmaps.count(block)) << block << " " << size;
  ASSERT_EQ(read_blocks.size(), 1u);
  EXPECT_FALSE(live_.count(read_blocks[0]));
  EXPECT_EQ(Request(u"AC"), 0u);
  EXPECT_EQ(tb::zstream::OpenStreams(), 0u);
  // The bitmaps went into the whole of level 0, as did the atlas's clearing.
  for (const auto& lock : Calls("D3DTexture_LockRect"))
    EXPECT_EQ(std::vector<uint64_t>({lock.r[1], lock.r[3], lock.r[4]}), (std::vector<uint64_t>{0, 0, 0}));
}

// An index that ends inside an entry, after its bearing: the metrics it
// never gave read -1.
TEST_F(GlyphStreamingTest, AnIndexCutInsideAnEntryLeavesTheMissingMetricsAtMinusOne) {
  const std::vector<uint8_t> index = {0, 0, 0, 0x40, 0, 3};
  Start(std::string{1, 0, 7, 4, 9} + tb::test::Compress(index));
  Request(u"\u0001");
  Call(slots::PumpGlyphStreaming);
  EXPECT_EQ(Slot(1).state, kSlotAwaitingBitmap);
  EXPECT_EQ(Slot(1).bearing, 3);
  EXPECT_EQ(Slot(1).width, -1);
  EXPECT_EQ(Slot(1).trailing, -1);
}

// Four glyphs share a cell, one nibble each: every channel keeps its own.
TEST_F(GlyphStreamingTest, FourGlyphsOfACellEachFillTheirOwnNibble) {
  Start(BuildPack({{'A', {0, 4, 0}, Nibbles(0x11, 0)},
                   {'B', {0, 4, 0}, Nibbles(0x22, 0)},
                   {'C', {0, 4, 0}, Nibbles(0x33, 0)},
                   {'D', {0, 4, 0}, Nibbles(0x44, 0)}},
                  4));
  Request(u"ABCD");
  Call(slots::PumpGlyphStreaming);
  Call(slots::PumpGlyphStreaming);
  for (char16_t c : std::u16string(u"ABCD")) EXPECT_EQ(Slot(c).state, kSlotReady) << char(c);
  uint16_t want = 0;
  for (char16_t c : std::u16string(u"ABCD")) want |= uint16_t((c - u'A' + 1) << (4 * (Slot(c).channel & 3)));
  EXPECT_EQ(want, 0x4321u) << "one channel each";
  EXPECT_EQ(Texel(0, 0), want);
  EXPECT_EQ(Texel(kCell - 1, kCell - 1), want);
}

TEST_F(GlyphStreamingTest, TwoBitGlyphsSpreadToFullNibbles) {
  std::vector<uint8_t> bitmap(kTexels / 4, 0xE4);
  Start(BuildPack({{'B', {0, 4, 0}, bitmap}}, 2));
  Request(u"B");
  Call(slots::PumpGlyphStreaming);
  Call(slots::PumpGlyphStreaming);
  EXPECT_EQ(Texel(0, 0), 0u);
  EXPECT_EQ(Texel(1, 0), 5u);
  EXPECT_EQ(Texel(2, 0), 10u);
  EXPECT_EQ(Texel(3, 0), 15u);
  EXPECT_EQ(Texel(0, 1), 0u);
}

// The window's load draws only the glyphs awaiting their bitmap; one that is
// not (here A, back to awaiting its header) stays requested and untouched.
TEST_F(GlyphStreamingTest, TheWindowSkipsAGlyphNotAwaitingItsBitmap) {
  Start(BuildPack({{'A', {1, 8, 2}, Nibbles(0x21, 0)}, {'C', {0, 10, 1}, Nibbles(0x10, 1)}}, 4));
  Request(u"AC");
  Call(slots::PumpGlyphStreaming);
  ASSERT_EQ(read_blocks.size(), 1u);
  completions::Reset();  // the window's load run here, not in the sleep
  const_cast<GlyphSlot&>(Slot('A')).state = kSlotAwaitingHeader;
  Call(slots::TextureInflateLoad, {0, 0, read_blocks[0]});
  EXPECT_EQ(Slot('A').state, kSlotAwaitingHeader);
  EXPECT_EQ(Slot('C').state, kSlotReady);
  EXPECT_EQ(Waiting(), 1u);
  EXPECT_EQ(Texel(0, 0), 0x0000u) << "A's texels not drawn";
  EXPECT_EQ(Texel(1, 0) & 0x00F0u, 0x0010u) << "C's drawn";
}

TEST_F(GlyphStreamingTest, TheWindowTakesOnlyBitmapsWithRoomInIt) {
  Start(BuildPack({{'A', {1, 8, 2}, Nibbles(0x33, 0)}}, 4));
  Request(u"A");
  Call(slots::PumpGlyphStreaming);  // header read, window asked
  completions::Reset();
  const std::string bitmap = tb::test::Compress(Nibbles(0x33, 0));
  for (uint32_t back : {2 * kTexels, 2 * kTexels + 1}) {
    const uint32_t at = 0x1000 + kGlyphWindowSize - back;
    WriteU32(kGlyphWindowBaseWord, 0x1000);
    rex::WriteBytes(base(), kGlyphWindow + (at - 0x1000), bitmap.data(), bitmap.size());
    const uint32_t r = ReadU32(guest_map::First(base(), ReadU32(kGlyphRequestsWord)) + guest_map::kNodeValue);
    WriteU32(r, at);
    WriteU32(kGlyphReadsBusyWord, 1);
    Call(slots::TextureInflateLoad, {0, 0, Call(slots::AllocTracked, {16, 0, 0}).u32()});
    EXPECT_EQ(Slot('A').state, back == 2 * kTexels ? kSlotAwaitingBitmap : kSlotReady) << back;
    EXPECT_EQ(ReadU32(kGlyphReadsBusyWord), 0u);
  }
  EXPECT_EQ(Texel(0, 0), 3u);
}

TEST_F(GlyphStreamingTest, BrokenPacksEndWithEmptyReadyGlyphs) {
  const std::string good = BuildPack({{'A', {1, 8, 2}, Nibbles(0x77, 0)}}, 4);
  struct Case {
    const char* name;
    std::string pack;
  };
  std::string bad_index = good.substr(0, 5) + std::string(40, '\x5A') + good.substr(45);
  std::string bad_bitmap = good.substr(0, good.size() - 20) + std::string(20, '\x5A');
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 30)},
      {"bad index", bad_index},
      {"bad bitmap", bad_bitmap},
      {"index too short", good.substr(0, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call(slots::ReleaseNamedData);
    Start(c.pack);
    EXPECT_EQ(Request(u"A"), 1u);
    for (int round = 0; round < 4; ++round) Call(slots::PumpGlyphStreaming);
    EXPECT_EQ(Slot('A').state, kSlotReady);
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(ReadU32(kGlyphReadsBusyWord), 0u);
    EXPECT_NE(Texel(0, 0), 0x7u);
    EXPECT_EQ(tb::zstream::OpenStreams(), 0u);
  }
}

}  // namespace
