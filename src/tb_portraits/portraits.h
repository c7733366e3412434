#pragma once
// Character portraits beyond the game's 27: a 64-entry copy of the portrait
// table in a heap block, pictures beside the program loaded into new portrait
// textures, and the characters of the multiplayer list pointed at them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "front_end_setup/front_end_words.h"
#include "render_draw/front_end_entries.h"
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kPortraitTableBytes = 432;
inline constexpr uint32_t kPortraitNameFormat = 0x82018160;
inline constexpr uint32_t kPortraitWidth = 129, kPortraitHeight = 133;
inline constexpr uint32_t kFirstNewPortrait = 27, kLastPortrait = 63, kFallbackPortrait = 26;

struct PortraitPicture {
  uint32_t character;
  const char* name;  // file name without ".png"
};
inline constexpr size_t kPortraitPictureCount = 24;
const std::array<PortraitPicture, kPortraitPictureCount>& PortraitPictureTable();

// The block's guest address, 0 until the first load made it.
uint32_t PortraitBlock();

// The picture scaled to the portrait size as RGBA; nothing when the file is
// missing, too large or not a picture.
std::optional<std::vector<uint8_t>> DecodePortrait(const std::filesystem::path& file);
// Byte offset of texel (x, y) in a portrait texture's tiled data.
uint32_t PortraitTexelOffset(uint32_t x, uint32_t y);

// Loads the pictures into the block (r30 of the loading routine is passed
// on to the game's texture creation); then ApplyPortraitSlots.
void LoadPortraits(rex::PPCContext& ctx, uint8_t* base, uint32_t loader_r30);
// Each listed character's slot, 26 for those without a picture.
void ApplyPortraitSlots(uint8_t* base);

// The custom text of the port's text block: (id, text) -> made or present.
// Installed by the PC menu; without it the fixed names are not shown.
std::function<bool(uint8_t*, uint32_t, const std::u16string&)>& CustomTextEnsurer();

void ResetPortraitsForTesting();
void SetPortraitFolderForTesting(const std::filesystem::path& folder);

}  // namespace tb
