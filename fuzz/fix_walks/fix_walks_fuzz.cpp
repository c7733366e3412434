// Runs random guest bytes through one of the fixes' walks. Every walk must
// come back and write nothing outside the fixture's area (the guard bytes
// after it stay as they were).
//
// Input: walk selector (u8: low bits mod 7 pick the walk), then the area's
// bytes (at most 8192).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "game_hooks/game_hooks.h"
#include "rex/diagnostics.h"
#include "tb_hit_fixes/draw_fixes.h"
#include "tb_hit_fixes/hit_fixes.h"
#include "tb_hooks/dam_worker.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/door_blocks.h"
#include "tb_hooks/model_fixes.h"
#include "tb_hooks/texture_swaps.h"
#include "tb_hooks/watch_knob.h"

using rex::Load8;
using rex::Store32;

namespace {

constexpr uint32_t kArea = 0x40600000, kAreaMax = 8192, kGuard = 256;
constexpr uint32_t kRecord = 0x40500000, kHeader = 0x40500200, kPair = 0x40500400, kWord = 0x40500800;
constexpr uint32_t kTexture = 0x40680000, kData = 0xE0100000;

void set_list(uint8_t* base, const char* path, uint32_t size) {
  rex::FillBytes(base, kRecord, 0, 0x400);
  rex::WriteBytes(base, kRecord + 16, path, std::strlen(path) + 1);
  Store32(base, kRecord + 8, kHeader);
  Store32(base, kHeader + 236, kPair);
  Store32(base, kPair, kArea);
  Store32(base, kPair + 4, kArea + size);
  Store32(base, kWord, kRecord);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t* base = tb::fuzz::GuestMemoryForRun();
  static const bool once = [] {
    rex::RegisterGuestRegion(kArea, kAreaMax);
    // Twelve references cut from a fixed pattern, so the door walks compare.
    std::vector<std::vector<uint8_t>> refs;
    for (uint32_t i = 0; i < tb::hooks::kDoorReferenceCount; ++i) {
      std::vector<uint8_t> r(24 * (i % 3 + 1));
      for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<uint8_t>(k * 13 + i);
      refs.push_back(std::move(r));
    }
    tb::hooks::SetDoorReferencesForTesting(std::move(refs));
    return true;
  }();
  (void)once;
  const uint8_t walk = data[0];
  const auto n = static_cast<uint32_t>(std::min<size_t>(size - 1, kAreaMax));
  rex::FillBytes(base, kArea, 0, kAreaMax + kGuard);
  rex::FillBytes(base, kArea + kAreaMax, 0xA5, kGuard);
  rex::WriteBytes(base, kArea, data + 1, n);
  rex::PPCContext ctx{};
  ctx.r1.u64 = 0x7FF00000 + 0x30000;
  switch (walk % 7) {
    case 0:
      tb::hits::FindGlassBlock(base, kArea, kArea + n);
      break;
    case 1:
      tb::hits::ResetDrawFixesForTesting();
      set_list(base, "game:\\original\\head\\f.bin", n);
      ctx.r3.u64 = kWord;
      tb::slots::tb_door_draw_begin.Call(ctx, base);
      break;
    case 2:
      tb::hooks::ResetModelFixesForTesting();
      set_list(base, (walk & 0x40) ? "game:\\new\\char\\suitlfhand\\a.bin" : "game:\\original\\char\\suitlfhand\\a.bin",
               n);
      Store32(base, 0x82F1FAAC, kRecord + 0x100);
      Store32(base, kRecord + 0x100 + 1348, walk >> 5);
      ctx.r3.u64 = kWord;
      tb::slots::tb_model_draw_fixes.Call(ctx, base);
      break;
    case 3: {
      Store32(base, kTexture + 32, kData | 18);
      Store32(base, kTexture + 36, 15 | 15 << 13);
      rex::WriteBytes(base, kData, data + 1, n);
      tb::hooks::MagentaBlocks(base, kData);
      tb::hooks::TextureDataHash(base, kTexture);
      break;
    }
    case 4:
      for (uint32_t i = 0; i < tb::hooks::kDoorReferenceCount; ++i)
        tb::hooks::SolidifyDoorBlock(base, {kArea + 16 * (walk >> 3), i}, (walk & 4) != 0);
      break;
    case 5:
      tb::hooks::CollapseDamRuns(base, kArea, kArea + n);
      break;
    case 6:
      // The knob's list walk and the re-encode of its picture's blocks.
      rex::FillBytes(base, kHeader, 0, 0x100);
      tb::hooks::WatchKnobBlend(base, kHeader, kArea, kArea + n);
      tb::hooks::KnobTextureTransparent(base, kArea);
      break;
  }
  for (uint32_t i = 0; i < kGuard; ++i)
    if (Load8(base, kArea + kAreaMax + i) != 0xA5) std::abort();
  return 0;
}
