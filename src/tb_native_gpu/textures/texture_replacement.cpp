/*
 * Swaps chosen guest textures for pictures on disk. PrepareReplacement compares the shape first,
 * hashes the guest bytes only for a matching shape, and then asks ReplacementImages for the
 * pixels, from which BuildRgbaMips makes the finished record. Any step that fails returns false,
 * and PrepareTexture goes on to convert the guest's own texture. Loaded pictures and failed loads
 * are both kept under the picture's name, behind a mutex.
 */
#include "tb_native_gpu/textures/texture_replacement.h"

#include <xxhash.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/ui/image_decode.h"

namespace tb::native_gpu {

// The name is also the file name without ".png". Width, height, maximum mip level and hash must
// all match the guest texture.
const ReplacementRow kReplacementRows[4] = {
    {"folder_cover", 1124, 714, 9, 0x36A2FEDF41BB63E8ull},
    {"page_crest", 512, 512, 9, 0xECEC23D24447D8BAull},
    {"page_plain", 512, 512, 9, 0xA3EEE5B70378A508ull},
    {"paperclip", 32, 64, 0, 0x26B888F8ABAB91B4ull},
};

namespace {

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Mixes in one byte at a time, XOR before multiply, wrapping at 64 bits, so the order of the
// characters counts.
size_t ReplacementImages::NameHash::operator()(const std::string& name) const {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return size_t(h);
}

// The lock is held through reading and decoding, so a second thread asking for the same name waits
// instead of loading it again. Size is checked only on the first load, so a name has to be asked
// for with the same size each time.
bool ReplacementImages::Pixels(const std::string& name, uint32_t width, uint32_t height,
                               const std::filesystem::path& program_folder,
                               std::vector<uint8_t>& pixels) {
  std::lock_guard lock(mutex_);
  // The new entry starts empty and stays so if loading fails, which is how later calls know not to
  // try again.
  auto [it, inserted] = images_.try_emplace(name);
  if (inserted) {
    // The first file that opens decides; a wrong second copy is not looked for.
    const std::string file_name = name + ".png";
    std::vector<uint8_t> bytes;
    bool opened = read_file(program_folder / "resources" / "textures" / file_name, bytes) ||
                  read_file(program_folder / "textures" / file_name, bytes);
    std::optional<rex::ui::DecodedImage> image;
    // Only the texture's own size is of use, so nothing larger is decoded.
    if (opened) image = rex::ui::DecodeImageRGBA(bytes.data(), bytes.size(), std::max(width, height));
    if (image && image->width == width && image->height == height) {
      it->second = std::move(image->rgba);
      rex::GetLogger("krnl")->info("TBNATIVE replacement texture {} loaded ({}x{})", name, width,
                                   height);
    } else {
      rex::GetLogger("krnl")->warn(
          "TBNATIVE texture {} must be a PNG of exactly {}x{} (it is {}x{}), not used", name,
          width, height, image ? image->width : 0, image ? image->height : 0);
    }
  }
  if (it->second.empty()) return false;
  // A copy made under the lock, so the caller can use its pixels after another thread has changed
  // the map.
  pixels = it->second;
  return true;
}

ReplacementImages& ProcessReplacementImages() {
  // Created on first use and not deleted, so it stays usable for threads still running while the
  // program exits.
  static ReplacementImages* images = new ReplacementImages;
  return *images;
}

uint64_t ReplacementHashBytes(const GuestTextureFetchConstant& fetch) {
  // Bytes in one column of blocks: 8 per 4 texels of height is height * 2, rounded up to 256, or
  // 32 block rows. Height 512 gives 1024, height 64 gives 256.
  const uint64_t rows = (uint64_t(fetch.height()) * 2 + 254) & ~uint64_t(0xFF);
  // Blocks across, rounded up to 32. A 512x512 texture with no wider pitch has 128, so 1024 * 128
  // = 131072 bytes are hashed. A different count would change the hash, and no table row would
  // match.
  const uint64_t columns = ((std::max(fetch.width(), fetch.pitch_texels()) >> 2) + 31) & ~31u;
  return rows * columns;
}

bool PrepareReplacement(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                        uint32_t data_address, const ConversionContext& ctx,
                        PreparedTexture& out) {
  // The byte count above assumes tiled 8-byte blocks, so other formats and linear textures are
  // turned away.
  if (fetch.format() != 18 || !fetch.tiled()) return false;
  const uint32_t width = fetch.width();
  const uint32_t height = fetch.height();
  const uint32_t m = fetch.mip_max_level();
  std::span<const ReplacementRow> rows =
      ctx.replacement_rows.empty() ? std::span<const ReplacementRow>(kReplacementRows)
                                   : ctx.replacement_rows;
  const auto same_shape = [&](const ReplacementRow& r) {
    return r.width == width && r.height == height && r.mip_max_level == m;
  };
  if (std::none_of(rows.begin(), rows.end(), same_shape)) return false;
  const uint64_t bytes = ReplacementHashBytes(fetch);
  GuestTexels src = TexelsAt(base, data_address);
  // Checked before hashing, which would otherwise read beyond the bytes available at this address.
  if (data_address == 0 || bytes > src.size) return false;
  const uint64_t hash = XXH3_64bits(src.data, size_t(bytes));
  if (ctx.options.log_creation) {
    // Logged before the lookup, so a hash without a row in the table shows up too.
    rex::GetLogger("krnl")->info("TBNATIVE replacement candidate {}x{} hash {:016X}", width,
                                 height, hash);
  }
  // Two pictures share a shape (the pages): the hash tells them apart.
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const ReplacementRow& r) {
    return same_shape(r) && r.hash == hash;
  });
  if (row == rows.end()) return false;
  ReplacementImages& images = ctx.replacements ? *ctx.replacements : ProcessReplacementImages();
  std::vector<uint8_t> pixels;
  const std::filesystem::path folder =
      ctx.program_folder.empty() ? rex::filesystem::GetExecutableFolder() : ctx.program_folder;
  if (!images.Pixels(row->name, width, height, folder, pixels)) return false;
  // Also marks the record ready. A 512x512 picture with maximum level 9 gets 10 levels, one with
  // maximum level 0 just its own.
  BuildRgbaMips(out, pixels.data(), width, height, std::min(FullMipCount(width, height), m + 1));
  return true;
}

}  // namespace tb::native_gpu
