// The glyph atlas: creation limits, slots of four channels per cell, the
// request set, and least-recently-used reuse of ready slots.
#include <gtest/gtest.h>

#include "atlas_font_bench.h"

namespace {

using namespace tb;

constexpr uint32_t kDefinition = 0x82FA1000;

class GlyphAtlasTest : public tb::test::AtlasFontBench {
 protected:
  uint32_t Atlas(uint32_t w, uint32_t h, uint32_t cw, uint32_t ch) {
    const uint32_t device = CreateDevice();
    const uint32_t atlas = Call(slots::CreateGlyphAtlas, {w, h, device, cw, ch}).u32();
    if (atlas) Call(slots::SetCurrentGlyphCache, {device, atlas});
    // Definition: pack 3 below 0x3000, pack 4 from there on.
    WriteU8(kDefinition + 1, 3);
    WriteU8(kDefinition + 2, 4);
    return atlas;
  }
  uint32_t Text(const std::u16string& s) {
    const uint32_t at = next_text_;
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(at + 2 * uint32_t(i), i < s.size() ? s[i] : 0);
    next_text_ += (2 * uint32_t(s.size()) + 16) & ~15u;
    return at;
  }
  uint32_t Request(uint32_t atlas, const std::u16string& s) {
    return Call(slots::RequestGlyphs, {atlas, Text(s), kDefinition}).u32();
  }
  uint32_t Slot(uint32_t atlas, char16_t c, uint32_t pack = 3) {
    WriteU32(0x82FA2000, GlyphKeyWord(c, pack));
    return Call(slots::PeekGlyphSlot, {atlas, 0x82FA2000}).u32();
  }
  std::vector<GlyphRequest> Requests() {
    std::vector<GlyphRequest> out;
    const uint32_t set = ReadU32(kGlyphRequestsWord);
    for (uint32_t n = guest_map::First(base(), set); n; n = guest_map::Next(base(), n))
      out.push_back(View<GlyphRequest>(base(), ReadU32(n + guest_map::kNodeValue)));
    return out;
  }
};

TEST_F(GlyphAtlasTest, CreationChecksSizesAndClearsTheTexture) {
  const uint32_t device = CreateDevice();
  const uint32_t bad[][4] = {{2049, 256, 16, 16}, {256, 256, 300, 16}, {256, 256, 0, 16}, {256, 2049, 16, 16}};
  for (const auto& b : bad)
    EXPECT_EQ(Call(slots::CreateGlyphAtlas, {b[0], b[1], device, b[2], b[3]}).u32(), 0u) << b[0];
  const uint32_t atlas = Call(slots::CreateGlyphAtlas, {256, 256, device, 16, 16}).u32();
  ASSERT_NE(atlas, 0u);
  const auto& a = View<GlyphAtlas>(base(), atlas);
  EXPECT_EQ(uint32_t(a.slot_count), 1024u);
  EXPECT_EQ(uint32_t(a.device), device);
  EXPECT_EQ(uint32_t(a.constructed), 1u);
  ASSERT_NE(uint32_t(a.texture), 0u);
  // One level of the atlas's size and format, no usage, pool 0, type 3.
  const auto made = Calls("D3DDevice_CreateTexture")[0];
  EXPECT_EQ(std::vector<uint32_t>(std::begin(made.r), std::end(made.r)),
            (std::vector<uint32_t>{256, 256, 1, 1, 0, kAtlasFormat, 0, 3}));
  // The whole of level 0 locked, cleared and unlocked.
  const auto lock = Calls("D3DTexture_LockRect"), unlock = Calls("D3DTexture_UnlockRect");
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(std::vector<uint64_t>({lock[0].r[1], lock[0].r[3], lock[0].r[4]}), (std::vector<uint64_t>{0, 0, 0}));
  ASSERT_EQ(unlock.size(), 1u);
  EXPECT_EQ(unlock[0].r[1], 0u);
  FailAllocationsAfter(0);
  EXPECT_EQ(Call(slots::CreateGlyphAtlas, {256, 256, device, 16, 16}).u32(), 0u);
  // The largest size is taken.
  FailAllocationsAfter(-1);
  EXPECT_NE(Call(slots::CreateGlyphAtlas, {2048, 2048, device, 16, 16}).u32(), 0u);
  // A texture the device does not make leaves an atlas that says so.
  {
    tb::test::LogCapture log;
    DoubleReturning(slots::D3DDevice_CreateTexture, 0);
    const uint32_t bare = Call(slots::CreateGlyphAtlas, {512, 256, device, 16, 16}).u32();
    ASSERT_NE(bare, 0u);
    EXPECT_EQ(uint32_t(View<GlyphAtlas>(base(), bare).texture), 0u);
    EXPECT_EQ(uint32_t(View<GlyphAtlas>(base(), bare).constructed), 1u);
    EXPECT_EQ(uint32_t(View<GlyphAtlas>(base(), bare).slot_count), 2048u);
    EXPECT_TRUE(log.Contains("Glyph atlas texture of 512x256 not created; glyphs will not show"));
  }
}

TEST_F(GlyphAtlasTest, SlotsTakeFourChannelsPerCellAndQueueOneRequestEach) {
  const uint32_t atlas = Atlas(256, 256, 16, 16);
  EXPECT_EQ(Request(atlas, u"ABCDE"), 1u);
  const auto& e = View<GlyphSlot>(base(), Slot(atlas, 'E'));
  EXPECT_EQ(uint32_t(e.left), 16u);
  EXPECT_EQ(uint32_t(e.top), 0u);
  EXPECT_EQ(e.channel, 0);
  EXPECT_EQ(e.state, kSlotAwaitingHeader);
  EXPECT_EQ(e.width, -1);
  EXPECT_EQ(View<GlyphSlot>(base(), Slot(atlas, 'D')).channel, 3);
  // One request per glyph, at 8c - 3 of its pack's index, in pack and
  // character order; a second ask adds none.
  EXPECT_EQ(Request(atlas, u"EA"), 1u);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(uint32_t(requests[0].position), 8u * 'A' - 3);
  EXPECT_EQ(uint32_t(requests[4].character), uint32_t('E'));
  EXPECT_EQ(requests[4].pack, 3);
  // Past state 255 nothing is pending.
  for (char16_t c : u"ABCDE") if (c) View<GlyphSlot>(base(), Slot(atlas, c)).state = kSlotAwaitingBitmap;
  EXPECT_EQ(Request(atlas, u"ABCDE"), 0u);
  // 0x2FFF and 0x3000 go to the two packs of the definition.
  EXPECT_EQ(Request(atlas, u"\u2FFF\u3000"), 1u);
  EXPECT_NE(Slot(atlas, 0x2FFF, 3), 0u);
  EXPECT_NE(Slot(atlas, 0x3000, 4), 0u);
  EXPECT_EQ(Slot(atlas, 0x3000, 3), 0u);
  EXPECT_EQ(Call(slots::RequestGlyphs, {atlas, Text(u"A"), 0}).u32(), 0x80004005u);
  EXPECT_EQ(Call(slots::RequestGlyphs, {atlas, 0, kDefinition}).u32(), 0u);
}

TEST_F(GlyphAtlasTest, TallCellsWrapAfterTheCellsAcross) {
  // 64 across in cells of 16x32: four cells a row, the fifth starts row two.
  const uint32_t atlas = Atlas(64, 256, 16, 32);
  EXPECT_EQ(Request(atlas, u"ABCDEFGHIJKLMNOPQ"), 1u);
  const auto& third = View<GlyphSlot>(base(), Slot(atlas, 'I'));
  EXPECT_EQ(uint32_t(third.left), 32u);
  EXPECT_EQ(uint32_t(third.top), 0u);
  const auto& fifth = View<GlyphSlot>(base(), Slot(atlas, 'Q'));
  EXPECT_EQ(uint32_t(fifth.left), 0u);
  EXPECT_EQ(uint32_t(fifth.top), 32u);
  EXPECT_EQ(fifth.channel, 0);
}

TEST_F(GlyphAtlasTest, AFullAtlasReusesTheLeastRecentlyFoundReadySlot) {
  const uint32_t atlas = Atlas(16, 16, 16, 16);  // one cell, four slots
  EXPECT_EQ(Request(atlas, u"ABCD"), 1u);
  // A still loading: nothing is given.
  EXPECT_EQ(Request(atlas, u"E"), 1u);
  EXPECT_EQ(Slot(atlas, 'E'), 0u);
  EXPECT_EQ(Call(slots::AllocateGlyphSlot, {atlas, GlyphKeyWord('E', 3)}).u32(), 0u);
  EXPECT_NE(Slot(atlas, 'A'), 0u);
  for (char16_t c : u"ABCD") if (c) View<GlyphSlot>(base(), Slot(atlas, c)).state = kSlotReady;
  // Finding A makes B the oldest.
  EXPECT_EQ(Request(atlas, u"A"), 0u);
  // A failed request leaves B where it was.
  FailAllocationsAfter(0);
  EXPECT_EQ(Request(atlas, u"E"), 1u);
  FailAllocationsAfter(-1);
  EXPECT_NE(Slot(atlas, 'B'), 0u);
  EXPECT_EQ(Slot(atlas, 'E'), 0u);
  const uint8_t channel_b = View<GlyphSlot>(base(), Slot(atlas, 'B')).channel;
  EXPECT_EQ(Request(atlas, u"E"), 1u);
  EXPECT_EQ(Slot(atlas, 'B'), 0u);
  ASSERT_NE(Slot(atlas, 'E'), 0u);
  EXPECT_EQ(View<GlyphSlot>(base(), Slot(atlas, 'E')).channel, channel_b);
  EXPECT_EQ(uint32_t(View<GlyphAtlas>(base(), atlas).handed_out), 4u);
  // The list runs oldest C, D, A, E newest.
  const auto& a = View<GlyphAtlas>(base(), atlas);
  std::u16string order;
  for (uint32_t n = a.oldest; n; n = ReadU32(n)) order += char16_t(ReadU16(ReadU32(n + 8) + 2));
  EXPECT_EQ(order, u"CDAE");
}

// A request whose record is allocated but whose place in the set is not
// fails and leaves the set as it was.
TEST_F(GlyphAtlasTest, ARequestWithoutRoomInTheSetFailsAndIsNotFiled) {
  const uint32_t atlas = Atlas(256, 256, 16, 16);
  ASSERT_NE(atlas, 0u);
  constexpr uint32_t kWanted = 0x82FA3000;
  rex::FillBytes(base(), kWanted, 0, sizeof(GlyphSlot));
  auto& wanted = View<GlyphSlot>(base(), kWanted);
  wanted.character = 'E';
  wanted.pack = 3;
  const size_t live = LiveBlocks();
  FailAllocationsAfter(1);
  EXPECT_EQ(Call(slots::AddGlyphRecord, {kWanted}).u32(), 0x80004005u);
  FailAllocationsAfter(-1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(LiveBlocks(), live) << "the record given back";
  EXPECT_EQ(Call(slots::AddGlyphRecord, {kWanted}).u32(), 0u);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(uint32_t(Requests()[0].character), uint32_t('E'));
}

// A slot whose place in the atlas cannot be allocated takes its request back
// and hands nothing out; a request already filed, or one with no request set
// to file it in, adds nothing.
TEST_F(GlyphAtlasTest, ASlotWithoutRoomTakesItsRequestBack) {
  const uint32_t atlas = Atlas(256, 256, 16, 16);
  ASSERT_NE(atlas, 0u);
  ASSERT_EQ(Request(atlas, u"A"), 1u);
  const size_t live = LiveBlocks();
  tb::test::LogCapture log;
  FailAllocationsAfter(2);  // the request's record and its place in the set, not the slot's
  EXPECT_EQ(Call(slots::AllocateGlyphSlot, {atlas, GlyphKeyWord('E', 3)}).u32(), 0u);
  FailAllocationsAfter(-1);
  EXPECT_TRUE(log.Contains("No memory for the glyph slot of 0x45"));
  EXPECT_EQ(Slot(atlas, 'E'), 0u);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(uint32_t(Requests()[0].character), uint32_t('A'));
  EXPECT_EQ(LiveBlocks(), live) << "the request's record given back";
  EXPECT_EQ(uint32_t(View<GlyphAtlas>(base(), atlas).handed_out), 1u);

  constexpr uint32_t kWanted = 0x82FA3000;
  rex::FillBytes(base(), kWanted, 0, sizeof(GlyphSlot));
  auto& wanted = View<GlyphSlot>(base(), kWanted);
  wanted.character = 'A';
  wanted.pack = 3;
  EXPECT_EQ(Call(slots::AddGlyphRecord, {kWanted}).u32(), 0u) << "already on its way";
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_EQ(LiveBlocks(), live);
  const uint32_t set = ReadU32(kGlyphRequestsWord);
  WriteU32(kGlyphRequestsWord, 0);
  wanted.character = 'F';
  EXPECT_EQ(Call(slots::AddGlyphRecord, {kWanted}).u32(), 0x80004005u);
  EXPECT_TRUE(log.Contains("No glyph request set; glyph 0x46 not requested"));
  EXPECT_EQ(LiveBlocks(), live);
  WriteU32(kGlyphRequestsWord, set);
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
