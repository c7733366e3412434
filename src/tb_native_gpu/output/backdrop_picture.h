#pragma once
// The front end's desk pictures, PNG files beside the game program.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tb::native {

struct BackdropPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// A picture file's bytes decoded; none when they do not decode or a side is
// not within 1..8192.
std::optional<BackdropPicture> DecodeBackdropPicture(const uint8_t* bytes, size_t size);

// Picture `index` (0 16:9, 1 21:9): the first of menu-backdrop-169.png /
// menu-backdrop-219.png and menu-backdrop.png that opens, in "resources" under
// the program's folder, then in the folder itself. None when nothing opens, the
// file does not decode, or a side is not within 1..8192.
std::optional<BackdropPicture> FindBackdropPicture(const std::filesystem::path& program_folder, int index);

}  // namespace tb::native
