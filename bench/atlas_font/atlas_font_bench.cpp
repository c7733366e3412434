// 96 glyphs of 16 x 16 texels at 4 bits streamed from a pack file on disk
// into a fresh atlas (definitions read, pack registered, headers inflated,
// windows read and completed in the sleep), against inflating the same
// bitmaps with zlib directly.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "atlas_font/atlas_font.h"
#include "consolelib/completions.h"
#include "consolelib/d3d/device_record.h"
#include "consolelib/file_io.h"
#include "consolelib/system_heap.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "rex/memory.h"

// Fills one guest memory image and one pack file on disk, then times how long the guest font code
// takes to bring 96 glyphs from that file into an atlas. The three functions declared here are
// stored as the allocate, release and read hooks, so the streaming code calls back into this
// program for heap blocks and file bytes. Each iteration creates its own heap in g_heap, runs the
// pump until no request is left, and destroys the heap again. The second benchmark inflates the
// same generated bitmaps from host memory, without guest calls or file reads.
TB_DECLARE_GUEST(BenchAtlasAlloc, 0x0000E100)
TB_DECLARE_GUEST(BenchAtlasFree, 0x0000E110)
TB_DECLARE_GUEST(BenchAtlasRead, 0x0000E120)

namespace {

using namespace tb;

// 16 x 16 texels at 4 bits make 256 x 4 / 8 = 128 bytes per bitmap.
constexpr uint32_t kGlyphs = 96, kBitmapBytes = 128;
constexpr uint32_t kText = 0x82F10000, kPath = 0x82F11000, kDefinition = 0x82F12000;
// The hooks take their heap from here because their calls carry no heap argument. It is valid only
// between Create and Destroy within one iteration.
uint32_t g_heap = 0;

// Depends on the glyph number alone, so both benchmarks compress identical bytes. For g = 1 and i
// = 10 the value is (370 + 11) ^ 1 = 380, cut to the byte 124.
std::vector<uint8_t> bitmap(uint32_t g) {
  std::vector<uint8_t> b(kBitmapBytes);
  for (uint32_t i = 0; i < kBitmapBytes; ++i) b[i] = uint8_t((i * 37 + g * 11) ^ (i >> 3));
  return b;
}

std::string compress(const std::vector<uint8_t>& v) {
  // compressBound gives the worst-case size. compress2 then overwrites n with the size used, and
  // the resize below trims the string to it.
  uLongf n = compressBound(uLong(v.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, v.data(), uLong(v.size()), 6);
  out.resize(n);
  return out;
}

// Lays out a 5-byte head, the compressed index, padding, then the bitmaps back to back. The index
// stores absolute file offsets, which depend on its own compressed length, so it is built four
// times, each pass placing the bitmaps by the length the pass before it gave.
std::string build_pack() {
  const uint32_t last = 32 + kGlyphs;
  std::vector<std::string> bitmaps;
  for (uint32_t g = 0; g < kGlyphs; ++g) bitmaps.push_back(compress(bitmap(g)));
  std::string index;
  uint32_t start = 0;
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<uint8_t> entries(8 * last, 0);
    // The 16 spare bytes let the last index come out up to 16 bytes longer than the one measured
    // here without reaching the first bitmap. In the first pass the index is empty, so start is
    // 21.
    uint32_t offset = start = 5 + uint32_t(index.size()) + 16;
    for (uint32_t g = 0; g < kGlyphs; ++g) {
      // Entries 0 to 31 stay zero; the 96 filled ones are 32 to 127, while the benchmark's text
      // uses codes 33 to 128.
      uint8_t* e = &entries[8 * (32 + g)];
      // The offset goes in high byte first: 0x01A2 becomes 00 00 01 A2.
      e[0] = uint8_t(offset >> 24), e[1] = uint8_t(offset >> 16), e[2] = uint8_t(offset >> 8), e[3] = uint8_t(offset);
      e[5] = 1, e[6] = 14, e[7] = 1;
      offset += uint32_t(bitmaps[g].size());
    }
    index = compress(entries);
  }
  std::string file = {1, 0, 0, 4, 0};
  file += index;
  // Pads to exactly the start that the last pass wrote into the entries, so the first bitmap lands
  // at its recorded offset.
  file.resize(start, '\0');
  for (const auto& b : bitmaps) file += b;
  return file;
}

struct Guest {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  rex::PPCContext ctx{};
  uint32_t device = 0;
  std::filesystem::path folder;
};

// Built at the first call and never deleted, so the memory, the function table and the files serve
// every later run of the benchmark. The runtime is given the table's data pointer, so the vector
// must not be resized afterwards.
Guest& guest() {
  static Guest* g = [] {
    auto* g = new Guest;
    if (!g->memory.Reserve()) std::abort();
    uint8_t* base = g->memory.base();
    rex::SetCurrentGuestBase(base);
    spdlog::set_level(spdlog::level::warn);
    g->table = rex::BuildFunctionTable();
    rex::SetFunctionTable(g->table.data());
    rex::FillIndirectTable(base, g->table.data());
    // The process id keeps two runs at the same time from writing each other's files.
    g->folder = std::filesystem::temp_directory_path() / ("tb_bench_atlas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g->folder);
    const std::string pack = build_pack();
    // The temporary stream closes at the end of the statement, so the whole pack is on disk before
    // anything opens it.
    std::ofstream(g->folder / "a.pak", std::ios::binary).write(pack.data(), std::streamsize(pack.size()));
    std::ofstream(g->folder / "defs.txt") << "1\npack a.pak 1\nname a.pak\npack a.pak 1\nname a.pak\n";
    fileio::SetGameDataRoot(g->folder);
    g->ctx.r1.u64 = 0x7FF40000 - 0x100;
    Store32(base, 0x82F80000, 1280);
    Store32(base, 0x82F80004, 720);
    CallGuest(g->ctx, base, slots::Direct3D_CreateDevice, {0, 1, 0, 0, 0x82F80000, 0x82F80100});
    g->device = Load32(base, 0x82F80100);
    return g;
  }();
  return *g;
}

}  // namespace

// A request for zero bytes is raised to one, so the heap is never asked for an empty block.
TB_GUEST_FUNCTION(BenchAtlasAlloc) { ctx.r3.u64 = sysheap::Allocate(base, g_heap, 0, ctx.r3.u32 ? ctx.r3.u32 : 1); }
TB_GUEST_FUNCTION(BenchAtlasFree) { sysheap::Free(base, g_heap, 0, ctx.r3.u32); }
TB_GUEST_FUNCTION(BenchAtlasRead) {
  const char* name = reinterpret_cast<const char*>(rex::GuestToHost(base, ctx.r3.u32));
  const uint32_t file = fileio::OpenFile(name, fileio::kGenericRead, fileio::kOpenExisting);
  uint32_t got = 0;
  fileio::ReadFile(base, file, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, true, &got);
  fileio::CloseHandle(file);
  // Stored before the completion is queued, so the word is in place by the time the completion
  // runs.
  Store32(base, kGlyphWindowBaseWord, ctx.r6.u32);
  // The 16-byte block comes from the iteration's heap and is not freed here; it goes when the heap
  // is destroyed.
  completions::Queue(ctx.r7.u32, 0, 0, sysheap::Allocate(base, g_heap, 0, 16));
}

static void BM_StreamGlyphsFromPack(benchmark::State& state) {
  Guest& g = guest();
  uint8_t* base = g.memory.base();
  auto& ctx = g.ctx;
  for (uint32_t i = 0; i < kGlyphs; ++i) Store16(base, kText + 2 * i, uint16_t(33 + i));
  Store16(base, kText + 2 * kGlyphs, 0);
  rex::WriteBytes(base, kPath, "defs.txt", 9);
  for (auto _ : state) {
    g_heap = sysheap::Create(base, 0, 0x100000, 0);
    // These words outlive an iteration, but the heap does not. Without the reset, the next round
    // would start from addresses and counts left by the last one.
    for (uint32_t w : {kFontDefinitionsWord, kFontPacksWord, kFontPackCountWord, kGlyphRequestsWord,
                       kGlyphStreamAtlasWord, kGlyphReadsBusyWord})
      Store32(base, w, 0);
    Store32(base, kAllocHookWord, slots::BenchAtlasAlloc.guest_address());
    Store32(base, kReleaseHookWord, slots::BenchAtlasFree.guest_address());
    Store32(base, kTextureLoadHookWord, slots::BenchAtlasRead.guest_address());
    StoreF32(base, kConstAD8, 1.0f);
    StoreF32(base, kTexelsPerByteDividend, 8.0f);
    CallGuest(ctx, base, slots::LoadFontDefinitions, {kPath});
    const uint32_t atlas = slots::CreateGlyphAtlas.Call(ctx, base, 256u, 256u, g.device, 16u, 16u);
    CallGuest(ctx, base, slots::SetCurrentGlyphCache, {g.device, atlas});
    // The definition is looked up under key 1. Find gives the node's address, and kNodeValue steps
    // from there to the value stored in it.
    const uint32_t def = guest_map::Find(base, Load32(base, kFontDefinitionsWord), 1) + guest_map::kNodeValue;
    int rounds = 0;
    // Arrival takes both conditions: the request call returns 0 and the request map is empty.
    // RequestGlyphs comes first in the test, so it runs again after every pump.
    while (slots::RequestGlyphs.Call(ctx, base, atlas, kText, def) != 0 ||
           Load32(base, Load32(base, kGlyphRequestsWord) + guest_map::kSize) != 0) {
      slots::PumpGlyphStreaming.Call(ctx, base);
      // Turns a stalled stream into a reported error. The break leaves only this inner loop, so
      // the release and the heap's destruction below still run.
      if (++rounds > 100) {
        state.SkipWithError("glyphs did not arrive");
        break;
      }
    }
    // Reads a word of the atlas record, so it comes before the heap is destroyed.
    CallGuest(ctx, base, slots::D3DResource_Release, {Load32(base, atlas + 12)});
    d3d::ResetStandIn();
    sysheap::Destroy(base, g_heap);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}
BENCHMARK(BM_StreamGlyphsFromPack);

static void BM_InflateBitmapsDirectly(benchmark::State& state) {
  std::vector<std::string> packed;
  for (uint32_t g = 0; g < kGlyphs; ++g) packed.push_back(compress(bitmap(g)));
  std::vector<uint8_t> out(kBitmapBytes);
  for (auto _ : state) {
    for (const auto& p : packed) {
      // uncompress takes the room in n and writes back the size produced, so n is set again for
      // each bitmap.
      uLongf n = kBitmapBytes;
      uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(p.data()), uLong(p.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}
BENCHMARK(BM_InflateBitmapsDirectly);
