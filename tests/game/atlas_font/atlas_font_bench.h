#pragma once
// Guest memory with the atlas font's hooks on a real system heap, a game
// data folder made at run time, and builders of definitions and pack files.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "atlas_font/atlas_font.h"
#include "support/d3d_fixture.h"
#include "support/scratch_folder.h"

TB_DECLARE_GUEST(TestAtlasAlloc, 0x0000DA00)
TB_DECLARE_GUEST(TestAtlasFree, 0x0000DA10)
TB_DECLARE_GUEST(TestAtlasReadHook, 0x0000DA20)

namespace tb::test {

// One glyph of a pack: its character and its 8-byte header's bytes 4..7.
struct PackGlyph {
  uint16_t character;
  uint8_t metrics[3];
  std::vector<uint8_t> bitmap;  // packed texels, before compression
};

// A pack file: 5 header bytes, the compressed index of 8-byte glyph
// headers (the entry of character c at 8 (c - 1)), then each glyph's
// compressed bitmap at the file offset its header names.
std::string BuildPack(const std::vector<PackGlyph>& glyphs, uint8_t bits, uint8_t version = 1);
std::string Compress(const std::vector<uint8_t>& bytes);

class AtlasFontBench : public D3DBench {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the data root ("game:\" + relative name).
  void WriteData(const std::string& relative, const std::string& bytes);
  // A guest string in the scratch area; its address.
  uint32_t GuestText(const std::string& s);
  size_t LiveBlocks() const { return live_.size(); }
  void FailAllocationsAfter(int n) { fail_after_ = n; }

  ScratchFolder data_;
  uint32_t heap_ = 0;
  std::map<uint32_t, uint32_t> live_;  // block -> size
  int fail_after_ = -1;
  uint32_t next_text_ = 0x82FB0000;
};

}  // namespace tb::test
