/*
 * Gives listed characters their own portraits by extending a copy of the game's portrait table in
 * guest memory. LoadPortraits makes the block once, refreshes the game's entries in it, then
 * decodes each picture it finds, has the game create a texture where the entry is empty, and
 * overwrites the texels. The slots it hands out go into g_slot_of, which ApplyPortraitSlots turns
 * into bytes of the character table. PortraitTableHook then hands out the block's address, and
 * does nothing until a load has made the block.
 */
#include "tb_portraits/portraits.h"

#include <cstring>
#include <fstream>

#include "consolelib/system_heap.h"
#include "game_hooks/game_hooks.h"
#include "render_draw/front_end_textures.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/ui/image_decode.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace tb {
namespace {

// Room for 64 entries of 16 bytes. The game's 27 fill the first 432 bytes, so entry 27, the first
// new one, starts right after them.
constexpr uint32_t kBlockBytes = 1024;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kTextureDataWord = 92, kTextureFormatWord = 104;
constexpr uint32_t kFormatBits = 0x3C0;
constexpr uint32_t kHighData = 0xE0000000;
// A picture file or picture side past these is refused before anything is
// allocated for it.
constexpr uintmax_t kMaxFileBytes = 16u << 20;
constexpr uint32_t kMaxSide = 4096;

// Slots are handed out in this order to the pictures that load. Character numbers index g_slot_of
// and must stay below 64.
constexpr std::array<PortraitPicture, kPortraitPictureCount> kPictures{{
    {14, "Scientist 1"}, {15, "Scientist 2"}, {16, "Character 16"}, {21, "Character 21"},
    {23, "Character 23"}, {30, "Character 30"}, {32, "Character 32"}, {33, "Character 33"},
    {34, "Character 34"}, {35, "Character 35"}, {36, "Character 36"}, {37, "Character 37"},
    {38, "Character 38"}, {39, "Character 39"}, {40, "Character 40"}, {41, "Character 41"},
    {42, "Character 42"}, {43, "Character 43"}, {44, "Character 44"}, {45, "Character 45"},
    {46, "Character 46"}, {47, "Character 47"}, {48, "Character 48"}, {49, "Character 49"},
}};

uint32_t g_block = 0;
std::array<uint32_t, 64> g_slot_of{};  // by character index, 0 = none
std::filesystem::path g_folder_for_testing;

std::filesystem::path picture_folder() {
  if (!g_folder_for_testing.empty()) return g_folder_for_testing;
  const auto program = rex::filesystem::GetExecutableFolder();
  std::error_code ec;
  const auto resources = program / "resources" / "portraits";
  return std::filesystem::is_directory(resources, ec) ? resources : program / "portraits";
}

void copy_table(uint8_t* base) {
  std::memcpy(rex::GuestToHost(base, g_block), rex::GuestToHost(base, kPortraitTable), kPortraitTableBytes);
}

// The game's texture creation for an empty entry, on a copy of the caller's
// registers with scratch stack below its frame.
void create_texture(rex::PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t loader_r30) {
  const rex::PPCContext saved = ctx;
  // Aligned down to 16 bytes, then 1024 lower, so the called routine's frame does not overwrite
  // the caller's. The destructor below puts every register back.
  ctx.r1.u64 = (ctx.r1.u32 & ~0xFu) - 1024;
  SetArguments(ctx, {entry, kPortraitNameFormat, loader_r30, 0xFFFFFFFFu, 0xFFFFFFFFu});
  struct Restore {
    rex::PPCContext& ctx;
    const rex::PPCContext& saved;
    ~Restore() { ctx = saved; }
  } restore{ctx, saved};
  slots::LoadTextureByFormattedName.Call(ctx, base);
}

void write_texels(uint8_t* base, uint32_t data, const std::vector<uint8_t>& rgba) {
  for (uint32_t y = 0; y < kPortraitHeight; ++y) {
    for (uint32_t x = 0; x < kPortraitWidth; ++x) {
      const uint8_t* p = rgba.data() + 4 * (size_t(y) * kPortraitWidth + x);
      // The texture takes each texel with its four bytes reversed, alpha first.
      const uint8_t texel[4] = {p[3], p[2], p[1], p[0]};
      rex::WriteBytes(base, data + PortraitTexelOffset(x, y), texel, 4);
    }
  }
}

}  // namespace

const std::array<PortraitPicture, kPortraitPictureCount>& PortraitPictureTable() { return kPictures; }
uint32_t PortraitBlock() { return g_block; }

// Tiles are 32 by 32 texels of 4 bytes, so 4096 bytes each, and five span the 129 texel width. The
// rest interleaves the position inside the tile. For (37, 35) the tile is 5 + 1 = 6, giving 24576;
// the inner terms add 256, 16, 32 and 4, so the offset is 24884.
uint32_t PortraitTexelOffset(uint32_t x, uint32_t y) {
  return (((y / 32) * 5 + x / 32) << 12) | ((y & 0x1E) << 7) | ((y & 1) << 4) | (((x / 4) & 1) << 5) |
         ((x & 3) << 2) | ((((x / 8) + ((y / 4) & 2)) & 3) << 6);
}

std::optional<std::vector<uint8_t>> DecodePortrait(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size == 0 || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
  auto picture = rex::ui::DecodeImageRGBA(bytes.data(), bytes.size(), kMaxSide);
  if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
  std::vector<uint8_t> out(size_t(kPortraitWidth) * kPortraitHeight * 4);
  // The picture is stretched to the portrait size without keeping its aspect ratio. Strides of 0
  // mean tightly packed rows, and a result of 0 is failure.
  if (!stbir_resize_uint8(picture->rgba.data(), static_cast<int>(picture->width), static_cast<int>(picture->height), 0,
                          out.data(), kPortraitWidth, kPortraitHeight, 0, 4))
    return std::nullopt;
  return out;
}

void ApplyPortraitSlots(uint8_t* base) {
  for (const auto& p : kPictures) {
    const uint32_t slot = g_slot_of[p.character];
    Store8(base, kCharacterTable + 12 * p.character + 3, static_cast<uint8_t>(slot != 0 ? slot : kFallbackPortrait));
  }
}

void LoadPortraits(rex::PPCContext& ctx, uint8_t* base, uint32_t loader_r30) {
  if (g_block == 0) {
    g_block = sysheap::Allocate(base, sysheap::DefaultHeap(base), sysheap::kZeroMemory, kBlockBytes, 32);
    // The character table is left untouched here, and with g_block still 0 the next load tries
    // again.
    if (g_block == 0) return;
    rex::FillBytes(base, g_block, 0, kBlockBytes);
  }
  copy_table(base);
  const auto folder = picture_folder();
  auto log = rex::GetLogger("krnl");
  g_slot_of = {};
  uint32_t next = kFirstNewPortrait, count = 0;
  for (const auto& p : kPictures) {
    const auto picture = DecodePortrait(folder / (std::string(p.name) + ".png"));
    if (!picture) continue;
    if (next > kLastPortrait) break;
    const uint32_t entry = g_block + kEntrySize * next;
    // A texture from an earlier load is reused, since copy_table leaves entries from 27 on alone;
    // only its texels are replaced.
    if (Load32(base, entry) == 0) create_texture(ctx, base, entry, loader_r30);
    const uint32_t texture = Load32(base, entry);
    const uint32_t data = texture != 0 ? Load32(base, texture + kTextureDataWord) : 0;
    // write_texels relies on the fixed portrait size for its offsets, so a texture of other
    // dimensions must not be written.
    if (texture == 0 || Load32(base, entry + 8) != kPortraitWidth || Load32(base, entry + 12) != kPortraitHeight ||
        data < kHighData) {
      log->warn("TBPORTRAIT {}: could not place the picture", p.name);
      // The slot number has not advanced, so the next picture tries this same entry.
      continue;
    }
    write_texels(base, data & ~0xFFFu, *picture);
    Store32(base, texture + kTextureFormatWord, Load32(base, texture + kTextureFormatWord) & ~kFormatBits);
    g_slot_of[p.character] = next++;
    ++count;
  }
  ApplyPortraitSlots(base);
  log->info("TBPORTRAIT {} new character pictures", count);
}

std::function<bool(uint8_t*, uint32_t, const std::u16string&)>& CustomTextEnsurer() {
  static std::function<bool(uint8_t*, uint32_t, const std::u16string&)> ensure;
  return ensure;
}

void ResetPortraitsForTesting() {
  g_block = 0;
  g_slot_of = {};
  g_folder_for_testing.clear();
}

void SetPortraitFolderForTesting(const std::filesystem::path& folder) { g_folder_for_testing = folder; }

}  // namespace tb

TB_GUEST_FUNCTION(tb_portraits_load) { tb::LoadPortraits(ctx, base, Load32(base, ctx.r3.u32)); }

TB_GUEST_FUNCTION(PortraitTableHook) {
  if (tb::PortraitBlock() == 0) return;
  // Copied again on each call, so the block also carries changes made to the game's entries since
  // the load.
  std::memcpy(rex::GuestToHost(base, tb::PortraitBlock()), rex::GuestToHost(base, tb::kPortraitTable),
              tb::kPortraitTableBytes);
  Store32(base, ctx.r3.u32, tb::PortraitBlock());
}

TB_GUEST_FUNCTION(PortraitNameTextHook) {
  const uint32_t id_word = ctx.r3.u32, offset = Load32(base, ctx.r4.u32);
  uint32_t id = 0;
  std::u16string name;
  // Character records are 12 bytes, so 168 to 179 lies in record 14 and 180 to 191 in record 15.
  if (offset >= 168 && offset <= 179) {
    id = 61664, name = u"Scientist 1";
  } else if (offset >= 180 && offset <= 191) {
    id = 61665, name = u"Scientist 2";
  } else {
    return;
  }
  auto& ensure = tb::CustomTextEnsurer();
  // The id word changes only once the text is known to exist; otherwise the caller's value stays.
  if (ensure && ensure(base, id, name)) Store32(base, id_word, id);
}
