/*
 * Builds compressed font packs in memory and runs the guest font code against a temporary data
 * folder and a real heap. SetUp puts two doubles behind the allocate and release hooks; both work
 * on one table of live blocks, so a test can count what was not given back and can make
 * allocations fail after a chosen number. BuildPack relies on Compress for the index and the
 * bitmaps, and WriteData puts the result below the data root.
 */
#include "atlas_font_bench.h"

#include <zlib.h>

#include <cstring>

#include "consolelib/file_io.h"
#include "consolelib/system_heap.h"

namespace tb::test {

std::string Compress(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(),
            static_cast<uLong>(bytes.size()), 6);
  out.resize(size);
  return out;
}

std::string BuildPack(const std::vector<PackGlyph>& glyphs, uint8_t bits, uint8_t version) {
  uint16_t last = 0;
  for (const auto& g : glyphs) last = std::max(last, g.character);
  std::vector<uint8_t> index(8 * size_t(last), 0);
  // The bitmaps follow a header and index whose size is known only after
  // compression; the offsets are fixed by a second pass.
  std::vector<std::string> bitmaps;
  for (const auto& g : glyphs) bitmaps.push_back(Compress(g.bitmap));
  std::string compressed;
  uint32_t start = 0;
  // Each pass writes offsets based on the previous pass's compressed size, then compresses the
  // index again, which can change that size. The 16 spare bytes take up the difference left after
  // the last pass; resizing to start pads with zeros, so the first bitmap lies where the index
  // says.
  for (int pass = 0; pass < 4; ++pass) {
    uint32_t offset = 5 + static_cast<uint32_t>(compressed.size()) + 16;
    start = offset;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // Characters count from 1: 'A' (65) has its entry at 8 * 64 = 512, while 0 would land before
      // the index.
      uint8_t* e = &index[8 * (glyphs[i].character - 1)];
      e[0] = uint8_t(offset >> 24), e[1] = uint8_t(offset >> 16), e[2] = uint8_t(offset >> 8),
      e[3] = uint8_t(offset);
      e[4] = 0;
      std::memcpy(e + 5, glyphs[i].metrics, 3);
      offset += static_cast<uint32_t>(bitmaps[i].size());
    }
    compressed = Compress(index);
  }
  std::string file = {char(version), 0, 7, char(bits), 9};
  file += compressed;
  file.resize(start, '\0');
  for (const auto& b : bitmaps) file += b;
  return file;
}

void AtlasFontBench::SetUp() {
  D3DBench::SetUp();
  InstallFunctionTable();
  fileio::SetGameDataRoot(data_.path());
  heap_ = sysheap::Create(base(), 0, 0x100000, 0);
  WriteU32(kAllocHookWord, slots::TestAtlasAlloc.guest_address());
  WriteU32(kReleaseHookWord, slots::TestAtlasFree.guest_address());
  WriteF32(kConstAD8, 1.0f);
  Double(slots::TestAtlasAlloc, [this](PPCContext& c, uint8_t* m) {
    const uint32_t size = c.r3.u32;
    c.r3.u64 = 0;
    // A negative count never refuses, and 0 refuses until it is set again; 2 lets two blocks
    // through and fails from the third on.
    if (fail_after_ == 0) return;
    if (fail_after_ > 0) --fail_after_;
    const uint32_t block = sysheap::Allocate(m, heap_, 0, size ? size : 1);
    if (block) live_[block] = size;
    c.r3.u64 = block;
  });
  Double(slots::TestAtlasFree, [this](PPCContext& c, uint8_t* m) {
    if (live_.erase(c.r3.u32)) sysheap::Free(m, heap_, 0, c.r3.u32);
    else ADD_FAILURE() << "free of a block not allocated: 0x" << std::hex << c.r3.u32;
  });
}

void AtlasFontBench::TearDown() {
  fileio::SetGameDataRoot({});
  D3DBench::TearDown();
}

void AtlasFontBench::WriteData(const std::string& relative, const std::string& bytes) {
  data_.Write(relative, bytes);
}

uint32_t AtlasFontBench::GuestText(const std::string& s) {
  const uint32_t at = next_text_;
  WriteString(at, s);
  // Leaves room for the terminator and rounds up to 16: 15 characters advance by 16, 16 characters
  // by 32.
  next_text_ += (uint32_t(s.size()) + 16) & ~15u;
  return at;
}

}  // namespace tb::test
