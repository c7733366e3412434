#pragma once
// The synthetic image, written in a guest memory of its own so the tables
// the tests' fixtures share can be written as the game would find them.
// Every code address a declared routine holds is marked taken first, so
// the routines the image adds at free code addresses meet no built one.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "rex/memory.h"
#include "support/synthetic_models.h"

namespace tb::synth {

// The package format's own words, in the image and in every package written.
inline constexpr const char* kPackageMagicText = "PK01";
inline constexpr const char* kPackageSignatureText = "Q88-PACKAGE-7";
// The registry's default memory entry, where the packages' sections go.
inline constexpr const char* kDefaultAllocator = "main";
// The registry's physical memory entry, where texels go.
inline constexpr const char* kPhysicalAllocator = "gpu";
// The resource type names, in the order start-up registers them.
inline constexpr const char* kTypeNames[6] = {"dev", "tx2", "scene", "node", "nil", "mdl"};

class GuestImage {
 public:
  static constexpr uint32_t kBase = 0x82000000;
  static constexpr uint32_t kEnd = 0x830F0000;
  // Translated code: the image's bytes there are never read.
  static constexpr uint32_t kCodeBegin = 0x82090000, kCodeEnd = 0x82410DE0;

  // False when the host refuses the reservation.
  bool Open();
  uint8_t* base() const { return memory_.base(); }

  // False (and nothing written) outside the image or over the code.
  bool Put32(uint32_t address, uint32_t value);
  bool PutF32(uint32_t address, float value);
  // The characters and a terminating zero.
  bool PutString(uint32_t address, std::string_view text);
  bool PutBytes(uint32_t address, const std::vector<uint8_t>& bytes);

  // The image up to its last non-zero byte, in whole pages.
  std::vector<uint8_t> Bytes() const;
  // Writes refused so far (a contents table with a bad address).
  int refused() const { return refused_; }

 private:
  bool writable(uint32_t address, uint32_t size);
  rex::GuestMemory memory_;
  int refused_ = 0;
};

// Everything the built code reads from the image on the way to the title
// screen: names, floats, magic words and routine tables.
void WriteStartUpContents(GuestImage& image);
// The words a system-link match reads: the session record in use and the
// records' class table; the match set-up's match limits, modes and the
// split-screen choice's label.
void WriteSystemLinkImage(GuestImage& image);
// The match set-up's names in text bank 39 (text_banks.cpp), which the
// image's and the block's tables name.
inline constexpr uint16_t kGameTypeNameText = 40018, kRandomStageText = 40019, kNoLimitText = 40020,
                          kFiveKillsText = 40021, kTenKillsText = 40022, kRandomModeText = 40023,
                          kStandardModeText = 40024;
// The match set-up's game type and stage rows in the port's block.
class PortBlockWriter;
void WriteSystemLinkBlock(PortBlockWriter& block);

// The 45 text-bank packages into the game data folder, and the image's bank
// names and title texts; false when a file cannot be written.
bool WriteTextBanks(GuestImage& image, const std::filesystem::path& out);

// The two font packages into the game data folder, and what the image holds
// for the glyph-table font kind (its routine table, its shaders and vertex
// declaration), for drawing texts and for the frame's tiles; false when a
// file cannot be written or a shader does not fit.
bool WriteFonts(GuestImage& image, const std::filesystem::path& out);

// Compiled shaders where a player's copy has the shaders of the font kinds
// the synthetic game draws no text with (the atlas and mesh fonts) and of
// the 2D print font, which start-up makes all the same; false when one does
// not fit its place or would cover other contents. Written last.
bool WriteUndrawnFontShaders(GuestImage& image);

// The model files of the stage and the front end into the game data folder
// (their names and formats are in the image with the stage); false when a
// file cannot be written.
bool WriteModelFiles(const std::filesystem::path& out);
// The registry's names the model and picture packages are written with.
test::ModelPackageNames PackageNames();

}  // namespace tb::synth
