/*
 * Reads a picture file whole into memory and decodes it to tightly packed RGBA bytes. The search
 * picks a file by whether it opens; decoding and the size checks come afterwards and have no way
 * back to the next name.
 */
#include "tb_native_gpu/output/backdrop_picture.h"

#include <fstream>
#include <iterator>

#include "rex/ui/image_decode.h"

namespace tb::native {
namespace {

constexpr uint32_t kMaxPictureSide = 8192;

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<BackdropPicture> DecodeBackdropPicture(const uint8_t* bytes, size_t size) {
  auto decoded = rex::ui::DecodeImageRGBA(bytes, size, kMaxPictureSide);
  // The byte count must match exactly, since the later upload takes its rows from width and
  // height: 1920x1080 needs 8294400 bytes.
  if (!decoded || decoded->width < 1 || decoded->height < 1 || decoded->width > kMaxPictureSide ||
      decoded->height > kMaxPictureSide || decoded->rgba.size() != size_t(decoded->width) * decoded->height * 4)
    return std::nullopt;
  return BackdropPicture{decoded->width, decoded->height, std::move(decoded->rgba)};
}

std::optional<BackdropPicture> FindBackdropPicture(const std::filesystem::path& program_folder, int index) {
  const char* own = index == 1 ? "menu-backdrop-219.png" : "menu-backdrop-169.png";
  std::optional<std::vector<uint8_t>> bytes;
  for (const auto& folder : {program_folder / "resources", program_folder}) {
    for (const char* name : {own, "menu-backdrop.png"}) {
      bytes = read_file(folder / name);
      // An empty or damaged file also ends the search here, so it hides a good picture later in
      // the order.
      if (bytes) break;
    }
    if (bytes) break;
  }
  if (!bytes) return std::nullopt;
  return DecodeBackdropPicture(bytes->data(), bytes->size());
}

}  // namespace tb::native
