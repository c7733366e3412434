#pragma once
// The front end's texture entries and the texture record's size accessors.
#include "tb_pch.h"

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

}  // namespace tb::draw

// (texture record) -> its width and height (u16 at +36 and +38).
TB_DECLARE_GUEST(TextureWidth, 0x8239BC60)
TB_DECLARE_GUEST(TextureHeight, 0x8239BC68)
// (texture record, output word): its Direct3D texture; nothing for kind 6.
TB_DECLARE_GUEST(GetTextureResource, 0x8239ADA0)
// (entry, entry name, prefix, width, height; negative: the texture's own):
// loads the entry's textures that are still 0 by their formatted names.
TB_DECLARE_GUEST(LoadTextureByFormattedName, 0x82146418)
