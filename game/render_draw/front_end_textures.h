#pragma once
// The front end's texture entries and the texture record's size accessors.
#include "render_draw/front_end_entries.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb::draw {

// A front-end texture entry: two texture handles and the size the front end
// draws it at.
struct FrontEndTextureEntry {
  be<uint32_t> main;    // 0 while not loaded
  be<uint32_t> second;  // 0 while not loaded
  be<int32_t> width;
  be<int32_t> height;
};
static_assert(sizeof(FrontEndTextureEntry) == 16);

inline constexpr uint32_t kTextureNameSize = 200;
inline constexpr uint32_t kImageMainNameFormat = 0x82017E04;    // (prefix, entry name)
inline constexpr uint32_t kImageSecondNameFormat = 0x82017E34;  // (prefix, entry name)

// Prefixes of the front end's texture list.
inline constexpr uint32_t kFrontEndPrefixA = 0x8201863C;
inline constexpr uint32_t kFrontEndPrefixB = 0x8201604C;
inline constexpr uint32_t kFrontEndPrefixC = 0x82018484;
inline constexpr uint32_t kFrontEndPrefixD = 0x82018458;
inline constexpr uint32_t kFrontEndPrefixE = 0x82018430;
inline constexpr uint32_t kNumberedSeriesTwoPrefix = 0x82018278;
inline constexpr uint32_t kPortraitPrefix = 0x82018258;
inline constexpr uint32_t kNameTablePrefix = 0x82017F74;
inline constexpr uint32_t kEnvironmentPicturePrefix = 0x820160B0;
// Number formats of the two numbered series and their buffers.
inline constexpr uint32_t kNumberedSeriesOneFormat = 0x82018530;
inline constexpr uint32_t kNumberedSeriesOneNameSize = 20;
inline constexpr uint32_t kNumberedSeriesTwoFormat = 0x8201826C;
inline constexpr uint32_t kNumberedSeriesTwoNameSize = 30;

// The list's entries and series.
inline constexpr uint32_t kNumberedSeriesOneCount = 30;
inline constexpr uint32_t kNumberedSeriesTwo = 0x82F64140;  // 40 entries, numbers 1..40
inline constexpr uint32_t kNumberedSeriesTwoCount = 40;
inline constexpr uint32_t kLargeIconCount = 20;
inline constexpr uint32_t kPortraitEntryCount = 27;
inline constexpr uint32_t kPortraitsLoadedInPlace = 7;      // the rest through the routine
inline constexpr uint32_t kNameTableCount = 50;
inline constexpr uint32_t kEnvironmentPictureWidth = 68;
inline constexpr uint32_t kEnvironmentPictureHeight = 44;

// The entry names are strings of the game image at places no description
// gives: the port keeps one name word per named entry, in the list's order
// (0: not known, the entry is not looked up), in its own block.
inline constexpr uint32_t kFrontEndEntryNames = kUnplacedBase + 0xF5F000;
inline constexpr uint32_t kFrontEndEntryNameCount = 189;

}  // namespace tb::draw

// (texture record) -> its width and height (u16 at +36 and +38).
TB_DECLARE_GUEST_SIGNED(TextureWidth, 0x8239BC60, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(TextureHeight, 0x8239BC68, uint32_t(uint32_t))
// (texture record, output word): its Direct3D texture; nothing for kind 6.
TB_DECLARE_GUEST_SIGNED(GetTextureResource, 0x8239ADA0, void(uint32_t, uint32_t))
// (texture record, index, output word): as GetTextureResource, the array's
// word at the index for kind 4.
TB_DECLARE_GUEST_SIGNED(GetTextureResourceAt, 0x8239A600, void(uint32_t, uint32_t, uint32_t))
// (): returns at once; only a table names it.
TB_DECLARE_GUEST_SIGNED(EmptyRoutine, 0x8239A5FC, void())
// (entry, entry name, prefix, width, height; negative: the texture's own):
// loads the entry's textures that are still 0 by their formatted names.
TB_DECLARE_GUEST(LoadTextureByFormattedName, 0x82146418)

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(LoadFrontEndTextures, 0x82146538, void())
