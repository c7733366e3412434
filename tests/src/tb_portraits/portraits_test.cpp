// Character portraits: the enlarged table, pictures into portrait textures
// in the tiled layout, slots by character, and the two fixed names.
#include <string>

#include "consolelib/system_heap.h"
#include "game_hooks/game_hooks.h"
#include "render_draw/front_end_textures.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/solid_png.h"
#include "tb_portraits/portraits.h"

namespace tb::test {
namespace {

class Portraits : public GuestBench {
 protected:
  static constexpr uint32_t kR30Word = 0x40F00000;
  static constexpr uint32_t kTextures = 0x40E00000;
  void SetUp() override {
    GuestBench::SetUp();
    ResetPortraitsForTesting();
    SetPortraitFolderForTesting(scratch_.path());
    // The game's texture creation: a texture record whose data lies high.
    Double(slots::LoadTextureByFormattedName, [this](PPCContext& c, uint8_t* b) {
      created_.push_back(c);
      const uint32_t texture = kTextures + 0x100 * static_cast<uint32_t>(created_.size());
      const uint32_t data = data_word_ != 0 ? data_word_
                                            : 0xE0100000 + 0x20000 * static_cast<uint32_t>(created_.size()) + 0x123;
      Store32(b, texture + 92, data);
      Store32(b, texture + 104, 0xFFFFFFFF);
      Store32(b, c.r3.u32, texture);
      Store32(b, c.r3.u32 + 8, width_);
      Store32(b, c.r3.u32 + 12, 133);
    });
    WriteU32(kR30Word, 0x1234);
  }
  void TearDown() override {
    ResetPortraitsForTesting();
    CustomTextEnsurer() = nullptr;
    GuestBench::TearDown();
  }
  void Picture(size_t index, std::string bytes) {
    scratch_.Write(std::string(PortraitPictureTable()[index].name) + ".png", bytes);
  }
  uint8_t SlotOf(uint32_t character) { return ReadU8(kCharacterTable + 12 * character + 3); }
  void Load() { ASSERT_FALSE(Call(slots::tb_portraits_load, {kR30Word}).stopped); }

  ScratchFolder scratch_;
  std::vector<PPCContext> created_;
  uint32_t width_ = 129;
  uint32_t data_word_ = 0;  // the made textures' data word; 0: high, one block each
};

// Each listed picture is named for its character: "Character N" is
// character N's, and the two scientists are characters 14 and 15.
TEST_F(Portraits, EachPictureIsNamedForItsCharacter) {
  for (const auto& p : PortraitPictureTable()) {
    const std::string name = p.name;
    const std::string expected = p.character == 14   ? "Scientist 1"
                                 : p.character == 15 ? "Scientist 2"
                                                     : "Character " + std::to_string(p.character);
    EXPECT_EQ(name, expected) << p.character;
  }
}

TEST_F(Portraits, TexelOffsetsFollowTheTiledLayout) {
  EXPECT_EQ(PortraitTexelOffset(0, 0), 0u);
  EXPECT_EQ(PortraitTexelOffset(32, 0), 4096u);
  EXPECT_EQ(PortraitTexelOffset(0, 1), 16u);
  EXPECT_EQ(PortraitTexelOffset(1, 0), 4u);
  EXPECT_EQ(PortraitTexelOffset(0, 32), 5u * 4096u) << "five tiles a row";
}

TEST_F(Portraits, NoPicturesLeaveEveryListedCharacterOnSlot26) {
  LogCapture log;
  Load();
  for (const auto& p : PortraitPictureTable()) EXPECT_EQ(SlotOf(p.character), 26) << p.character;
  EXPECT_TRUE(log.Contains("TBPORTRAIT 0 new character pictures"));
  EXPECT_TRUE(created_.empty());
}

TEST_F(Portraits, OnlyTheThirdAndFifthPicturesTakeSlots27And28) {
  Picture(2, SolidPng(512, 512, {10, 20, 30, 255}));
  Picture(4, SolidPng(16, 16, {1, 2, 3, 4}));
  Picture(3, "not a picture");
  // The texels just past the picture's last row and column.
  const uint32_t data = 0xE0120000;
  const uint32_t past[] = {PortraitTexelOffset(0, kPortraitHeight),
                           PortraitTexelOffset(kPortraitWidth - 1, kPortraitHeight),
                           PortraitTexelOffset(kPortraitWidth, 0),
                           PortraitTexelOffset(kPortraitWidth, kPortraitHeight - 1)};
  for (uint32_t at : past) WriteU32(data + at, 0x5A5A5A5A);
  LogCapture log;
  Load();
  EXPECT_EQ(SlotOf(16), 27);
  EXPECT_EQ(SlotOf(23), 28);
  EXPECT_EQ(SlotOf(21), 26);
  EXPECT_EQ(SlotOf(14), 26);
  EXPECT_TRUE(log.Contains("TBPORTRAIT 2 new character pictures"));
  ASSERT_EQ(created_.size(), 2u);
  const uint32_t block = PortraitBlock();
  // The block is the heap's, whole: 1024 bytes on a 32-byte boundary.
  const uint32_t block_size = sysheap::BlockSize(base(), sysheap::DefaultHeap(base()), block);
  EXPECT_TRUE(block_size >= 1024 && block_size < 2048) << block_size;
  EXPECT_EQ(block % 32, 0u);
  EXPECT_EQ(created_[0].r3.u32, block + 16 * 27);
  EXPECT_EQ(created_[0].r4.u32, kPortraitNameFormat);
  EXPECT_EQ(created_[0].r5.u32, 0x1234u);
  EXPECT_EQ(created_[0].r6.s32, -1);
  EXPECT_EQ(created_[0].r7.s32, -1);
  EXPECT_EQ(created_[1].r3.u32, block + 16 * 28);
  // Scratch stack below the caller's, whose registers come back after.
  EXPECT_EQ(created_[0].r1.u32, (ctx().r1.u32 & ~0xFu) - 1024);
  EXPECT_EQ(ctx().r3.u64, kR30Word) << "the registers are back";
  // The 512 x 512 picture scaled down keeps its colour; bytes A, B, G, R.
  EXPECT_EQ(ReadU32(data), 0xFF1E140Au);
  EXPECT_EQ(ReadU32(data + PortraitTexelOffset(128, 132)), 0xFF1E140Au);
  for (uint32_t at : past) EXPECT_EQ(ReadU32(data + at), 0x5A5A5A5Au) << at;
  EXPECT_EQ(ReadU32(kTextures + 0x100 + 104), 0xFFFFFC3Fu) << "format bits 6-9 cleared";
  // A second load reuses the textures.
  Load();
  EXPECT_EQ(created_.size(), 2u);
  EXPECT_EQ(SlotOf(23), 28);
}

// A picture file is read up to 16 MiB (here a small picture with trailing
// bytes); a byte more and it is refused before it is read.
TEST_F(Portraits, APictureFileOverSixteenMebibytesIsRefused) {
  const std::string png = SolidPng(8, 8, {1, 2, 3, 255});
  const struct {
    size_t size;
    uint8_t slot;
  } cases[] = {{size_t{16} << 20, 27}, {(size_t{16} << 20) + 1, 26}};
  for (const auto& c : cases) {
    std::string bytes = png;
    bytes.resize(c.size, '\0');
    Picture(2, bytes);
    Load();
    EXPECT_EQ(SlotOf(16), c.slot) << c.size;
  }
}

// A picture may be up to 4096 texels on a side, however few bytes its file
// takes; a texel more either way and it is refused.
TEST_F(Portraits, APictureUpTo4096TexelsOnASideIsTaken) {
  const struct {
    uint32_t width, height;
    uint8_t slot;
  } cases[] = {{4096, 2, 27}, {4097, 2, 26}, {2, 4096, 27}, {2, 4097, 26}};
  for (const auto& c : cases) {
    Picture(2, SolidPng(c.width, c.height, {1, 2, 3, 255}));
    Load();
    EXPECT_EQ(SlotOf(16), c.slot) << c.width << "x" << c.height;
  }
}

// A texture's data is written only from 0xE0000000 up: at that word the
// picture is placed, a byte below it the texture is warned of and left alone.
TEST_F(Portraits, ATextureWhoseDataLiesBelowTheHighRangeIsLeftAlone) {
  const struct {
    uint32_t data;
    uint8_t slot;
    uint32_t texel;  // at the data's page
  } cases[] = {{0xE0000000, 27, 0xFF1E140Au}, {0xDFFFFFFF, 26, 0u}};
  for (const auto& c : cases) {
    ResetPortraitsForTesting();
    SetPortraitFolderForTesting(scratch_.path());
    Picture(0, SolidPng(8, 8, {10, 20, 30, 255}));
    data_word_ = c.data;
    LogCapture log;
    Load();
    EXPECT_EQ(SlotOf(14), c.slot) << std::hex << c.data;
    EXPECT_EQ(ReadU32(c.data & ~0xFFFu), c.texel) << std::hex << c.data;
    EXPECT_EQ(log.Contains("TBPORTRAIT Scientist 1: could not place the picture"), c.slot == 26) << std::hex << c.data;
  }
}

TEST_F(Portraits, ATextureOfAnotherSizeIsWarnedOfAndItsCharacterStays) {
  width_ = 128;
  Picture(0, SolidPng(8, 8, {1, 1, 1, 255}));
  LogCapture log;
  Load();
  EXPECT_EQ(SlotOf(14), 26);
  EXPECT_TRUE(log.Contains("TBPORTRAIT Scientist 1: could not place the picture"));
}

// With no room left for the portraits' block the load changes nothing: no
// texture is made and each character keeps the slot it had.
TEST_F(Portraits, ALoadWithoutRoomForItsBlockLeavesTheSlotsAlone) {
  const uint32_t heap = sysheap::DefaultHeap(base());
  for (uint32_t size = 1u << 28; size >= 16; size /= 2)
    while (sysheap::Allocate(base(), heap, 0, size) != 0) {
    }
  ASSERT_EQ(sysheap::Allocate(base(), heap, sysheap::kZeroMemory, 1024, 32), 0u);
  Picture(2, SolidPng(8, 8, {1, 2, 3, 255}));
  WriteU8(kCharacterTable + 12 * 16 + 3, 5);
  LogCapture log;
  Load();
  EXPECT_EQ(PortraitBlock(), 0u);
  EXPECT_TRUE(created_.empty());
  EXPECT_EQ(SlotOf(16), 5);
  EXPECT_FALSE(log.Contains("new character pictures"));
}

TEST_F(Portraits, TableHookPointsTheDrawersAtTheBlockOnceItExists) {
  const auto bytes_at = [this](uint32_t at) {
    std::vector<uint8_t> bytes(kPortraitTableBytes);
    rex::ReadBytes(base(), at, bytes.data(), bytes.size());
    return bytes;
  };
  for (uint32_t i = 0; i < kPortraitTableBytes; ++i) WriteU8(kPortraitTable + i, static_cast<uint8_t>(7 * i + 1));
  WriteU32(kPortraitTable + 16 * 3, 0xABCD);
  WriteU32(kPortraitTable + kPortraitTableBytes, 0x5A5A5A5A);  // just past the game's entries
  WriteU32(0x40F00010, kPortraitTable);
  Call(slots::PortraitTableHook, {0x40F00010});
  EXPECT_EQ(ReadU32(0x40F00010), kPortraitTable) << "no block yet";
  const auto game = bytes_at(kPortraitTable);
  Load();
  EXPECT_EQ(bytes_at(PortraitBlock()), game) << "the load copies the game's entries in";
  EXPECT_EQ(bytes_at(kPortraitTable), game) << "and leaves the game's table alone";
  WriteU32(kPortraitTable + 16 * 3, 0xBEEF);  // the game's entry changed since the load
  Call(slots::PortraitTableHook, {0x40F00010});
  EXPECT_EQ(ReadU32(0x40F00010), PortraitBlock());
  EXPECT_EQ(ReadU32(PortraitBlock() + 16 * 3), 0xBEEFu) << "the game's entries copied in at each call";
  EXPECT_EQ(ReadU32(PortraitBlock() + kPortraitTableBytes), 0u) << "the block's own entries stay";
}

// The reset forgets the tests' picture folder: a load then looks beside the
// program, where the tests keep no pictures.
TEST_F(Portraits, AResetForgetsThePictureFolder) {
  Picture(2, SolidPng(8, 8, {1, 2, 3, 255}));
  ResetPortraitsForTesting();
  LogCapture log;
  Load();
  EXPECT_EQ(SlotOf(16), 26);
  EXPECT_TRUE(log.Contains("TBPORTRAIT 0 new character pictures"));
}

TEST_F(Portraits, ScientistNamesThroughTheCustomTexts) {
  std::vector<std::pair<uint32_t, std::u16string>> made;
  CustomTextEnsurer() = [&](uint8_t*, uint32_t id, const std::u16string& text) {
    made.emplace_back(id, text);
    return true;
  };
  struct Case {
    uint32_t offset, id;
  } cases[] = {{168, 61664}, {179, 61664}, {180, 61665}, {191, 61665}, {192, 500}, {167, 500}};
  for (const auto& c : cases) {
    WriteU32(0x40F00020, 500);
    WriteU32(0x40F00024, c.offset);
    Call(slots::PortraitNameTextHook, {0x40F00020, 0x40F00024});
    EXPECT_EQ(ReadU32(0x40F00020), c.id) << c.offset;
  }
  EXPECT_EQ(made.front(), (std::pair<uint32_t, std::u16string>{61664, u"Scientist 1"}));
}

}  // namespace
}  // namespace tb::test
