#pragma once
// The synthetic game's values for the port's own block (from kUnplacedBase):
// written at their block addresses in the tool's guest memory, then saved as
// the block file beside default.xex, which the program copies in before its
// title entry runs.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "guest_image.h"

namespace tb::synth {

class PortBlockWriter {
 public:
  explicit PortBlockWriter(GuestImage& image) : image_(image) {}

  // False (and nothing written) outside the block.
  bool Put32(uint32_t address, uint32_t value);
  bool PutF32(uint32_t address, float value);
  bool Put8(uint32_t address, uint8_t value);
  int refused() const { return refused_; }

 private:
  bool writable(uint32_t address, uint32_t size);
  GuestImage& image_;
  int refused_ = 0;
};

// The front end's data in the block that only a player's image holds: the
// cast of screen 4.
void WriteFrontEndBlock(PortBlockWriter& block);
// The menus' layout: the main menu's item and description text ids and its
// panel, the stage grid's cells and brightness.
void WriteMenuLayout(GuestImage& image, PortBlockWriter& block);
// The front end's image words the same screens read.
void WriteFrontEndImage(GuestImage& image);
// The stage grid's picture of the synthetic stage: the texture list's name
// formats and prefix (image strings), the entry's name (block), its texture
// package in `out`; the number formats of the list's two numbered series with
// a clear texture for each name; false when a file cannot be written.
bool WriteFrontEndPictures(GuestImage& image, PortBlockWriter& block, const std::filesystem::path& out);

// Every non-zero byte of the block, as the block file in `out`; false when
// the file cannot be written.
bool SavePortBlock(const GuestImage& image, const std::filesystem::path& out);

}  // namespace tb::synth
