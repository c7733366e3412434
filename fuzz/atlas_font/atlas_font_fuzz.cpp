// Input: a big-endian u16 length L, L bytes of a definitions file, then the
// bytes of the pack file "a.pak" in the data folder. The definitions are
// loaded, an atlas made, a few glyphs requested and streamed for eight
// pumps; each definition found is then an atlas font element that draws a
// run of text on the device (glyphs, spaces, a tab, replacements). Every
// allocation must be freed when the packs are unloaded, and the read window
// must hold the pack's own bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "image_constants.h"
#include "../fuzz_guest_memory.h"
#include "atlas_font/atlas_font.h"
#include "consolelib/completions.h"
#include "consolelib/d3d/device_record.h"
#include "consolelib/file_io.h"
#include "consolelib/system_heap.h"
#include "consolelib/zlib_stream.h"
#include "render_device/render_device.h"
#include "text_engine/text_engine.h"
#include "rex/function_table.h"
#include "rex/logging.h"

// Runs one input through the font code from loading to teardown, with guest functions of its own
// standing in for the allocation, release and texture read hooks. The first run builds the
// function table, device and element table, which later runs reuse; each run then writes its two
// files, makes a fresh heap and clears the font code's global words. The hooks share the heap
// handle and a map of live blocks, so both must be ready before any font code is called. Teardown
// releases everything through the same hook, and the map must then be empty.
TB_DECLARE_GUEST(FuzzAtlasAlloc, 0x0000F100)
TB_DECLARE_GUEST(FuzzAtlasFree, 0x0000F110)
TB_DECLARE_GUEST(FuzzAtlasRead, 0x0000F120)
TB_DECLARE_GUEST(FuzzAtlasReplacement, 0x0000F130)
TB_DECLARE_GUEST(FuzzAtlasNothing, 0x0000F140)

namespace {

using namespace tb;

constexpr uint32_t kText = 0x82F10000, kDefinitionPath = 0x82F11000;
// The draw block is cleared for 0x1000 bytes, which ends exactly where kRun begins, so a larger
// block needs the run moved.
constexpr uint32_t kElement = 0x82F12000, kState = 0x82F13000, kBlock = 0x82F14000, kRun = 0x82F15000;
constexpr uint32_t kSuffix = 0x82F16000;
constexpr uint32_t kStackTop = 0x7FF40000 - 0x100;

// Handle of the current run's heap; the hooks allocate from it and free into it, so it is set
// before they are installed.
uint32_t g_heap = 0;
// Blocks handed out and not yet freed, keyed by guest address, with the size that was asked for.
std::map<uint32_t, uint32_t> g_live;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// files. The folder is made once, on the first call.
std::filesystem::path data_folder() {
  static const std::filesystem::path p = [] {
    auto d = std::filesystem::temp_directory_path() / ("tb_fuzz_atlas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return p;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // the loader opens it.
  std::ofstream(data_folder() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

TB_GUEST_FUNCTION(FuzzAtlasAlloc) {
  const uint32_t size = ctx.r3.u32;
  // A request above 16 MiB gets 0, like a failed allocation, and a request for 0 bytes is made as
  // 1.
  const uint32_t block = size > 0x1000000 ? 0 : sysheap::Allocate(base, g_heap, 0, size ? size : 1);
  if (block) g_live[block] = size;
  ctx.r3.u64 = block;
}

TB_GUEST_FUNCTION(FuzzAtlasFree) {
  // Exactly one entry must go: freeing a block twice, freeing 0 or freeing an address the hooks
  // never gave out traps here.
  check(g_live.erase(ctx.r3.u32) == 1);
  sysheap::Free(base, g_heap, 0, ctx.r3.u32);
}

TB_GUEST_FUNCTION(FuzzAtlasRead) {
  const char* name = reinterpret_cast<const char*>(rex::GuestToHost(base, ctx.r3.u32));
  const uint32_t file = fileio::OpenFile(name, fileio::kGenericRead, fileio::kOpenExisting);
  uint32_t got = 0;
  // Clearing the destination first means a short or failed read leaves zeros there, not bytes from
  // an earlier read.
  rex::FillBytes(base, ctx.r4.u32, 0, ctx.r5.u32);
  fileio::ReadFile(base, file, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, true, &got);
  fileio::CloseHandle(file);
  Store32(base, kGlyphWindowBaseWord, ctx.r6.u32);
  // This block counts as live and the hook never frees it, so whoever receives the completion has
  // to release it or the final check traps.
  const uint32_t block = sysheap::Allocate(base, g_heap, 0, 16);
  g_live[block] = 16;
  // The data is already in place, but the completion is only queued, so the caller sees it later
  // as it would an asynchronous read.
  completions::Queue(ctx.r7.u32, 0, 0, block);
}

TB_GUEST_FUNCTION(FuzzAtlasReplacement) { ctx.r3.u64 = 'Z'; }
TB_GUEST_FUNCTION(FuzzAtlasNothing) { ctx.f1.f64 = 0.0; }

namespace {

// An atlas font element for definition `id` draws a run through the
// game's draw entry: spaces of each kind, a tab, glyphs the packs may hold,
// and characters only a replacement can stand for.
void draw_run(rex::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t id) {
  // The name joins file and definition with the separator stored at kAtlasSeparators: id 2 gives
  // "defs.txt|x2".
  const std::string suffix = "defs.txt|x" + std::to_string(id);
  rex::WriteBytes(base, kSuffix, suffix.c_str(), suffix.size() + 1);
  slots::CreateAtlasFontElement.Call(ctx, base, kElement, kSuffix);
  Store32(base, kElement + 12, device);
  rex::FillBytes(base, kState, 0, 0x200);
  // Each pair is a byte offset into the state and the float to store there; offsets this small
  // survive the trip through float exactly.
  const float floats[][2] = {{264, 1}, {268, 1}, {308, 1}, {348, 2}, {352, 1}, {356, 0.5f},
                             {360, 2}, {400, 0.75f}, {420, 6}, {332, 100}, {340, 30}};
  for (const auto& f : floats) StoreF32(base, kState + uint32_t(f[0]), f[1]);
  // Gives the four bytes 0x33, 0x73, 0xB3 and 0xF3, so a mixed-up order would use different
  // values.
  for (uint32_t i = 0; i < 4; ++i) Store8(base, kState + 444 + i, uint8_t(0x40 * i + 0x33));
  Store8(base, kState + 450, uint8_t(id & 1));  // small capitals
  Store8(base, kState + 452, 1);                // proportional
  // Bit 0 of the id picks the capitals flag and bit 1 this character, so ids 0 to 3 cover all four
  // combinations.
  Store16(base, kState + 416, id & 2 ? 'A' : 'Y');
  rex::FillBytes(base, kBlock, 0, 0x1000);
  const char16_t run[] = u"A C\u3042z\u00A0Q\r\tAa";
  // The array holds 12 units with its terminator, so count is 11; the loop below runs to count
  // inclusive and stores the terminator too.
  const uint32_t count = sizeof(run) / 2 - 1;
  for (uint32_t i = 0; i <= count; ++i) Store16(base, kRun + 2 * i, run[i]);
  slots::AtlasDrawEntry.Call(ctx, base, kElement, kRun, count, kState, kBlock, 0.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<rex::GuestFunctionPair> table;
  uint8_t* base = fuzz::GuestMemoryForRun();
  static uint32_t device = 0;
  rex::PPCContext ctx{};
  ctx.r1.u64 = kStackTop;
  // An empty table marks the first run. The table is static because its data pointer is handed out
  // here and used by later runs.
  if (table.empty()) {
    spdlog::set_level(spdlog::level::off);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    fileio::SetGameDataRoot(data_folder());
    Store32(base, 0x82F80000, 1280);
    Store32(base, 0x82F80004, 720);
    CallGuest(ctx, base, slots::Direct3D_CreateDevice, {0, 1, 0, 0, 0x82F80000, 0x82F80100});
    device = Load32(base, 0x82F80100);
    // The definition's line height is game code not built here.
    rex::SetDouble(slots::FontDefinitionLineHeight, [](rex::PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
    // Every slot gets the do-nothing function first; the two real entries after the loop must come
    // later or they would be overwritten.
    for (uint32_t slot = 0; slot < 40; ++slot)
      Store32(base, kAtlasElementTable + 4 * slot, slots::FuzzAtlasNothing.guest_address());
    Store32(base, kAtlasElementTable + 4 * kFontSlotSpaceAdvance, slots::AtlasSpaceAdvance.guest_address());
    Store32(base, kAtlasElementTable + 4 * kFontSlotReplacement, slots::FuzzAtlasReplacement.guest_address());
  }
  d3d::ResetStandIn();
  // The length is cut to what follows the two length bytes. With 10 bytes of input, L = 5 leaves 3
  // for the pack, while L = 0xFFFF gives all 8 to the definitions and an empty pack.
  const size_t length = size >= 2 ? std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2) : 0;
  write_file("defs.txt", data + std::min<size_t>(2, size), length);
  write_file("a.pak", data + std::min<size_t>(2, size) + length, size - std::min<size_t>(2, size) - length);

  g_heap = sysheap::Create(base, 0, 0x100000, 0);
  // These words can still hold addresses from the previous run's destroyed heap, so they are
  // zeroed before anything reads them.
  for (uint32_t w : {kFontDefinitionsWord, kFontPacksWord, kFontPackCountWord, kGlyphRequestsWord,
                     kGlyphStreamAtlasWord, kGlyphReadsBusyWord, kGlyphWindowBaseWord})
    Store32(base, w, 0);
  Store32(base, kAllocHookWord, slots::FuzzAtlasAlloc.guest_address());
  Store32(base, kReleaseHookWord, slots::FuzzAtlasFree.guest_address());
  Store32(base, kTextureLoadHookWord, slots::FuzzAtlasRead.guest_address());
  StoreF32(base, kConstAD8, 1.0f);
  StoreF32(base, kTexelsPerByteDividend, 8.0f);
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kImageHalf, 0.5f);
  StoreF32(base, kConstB88, 0.5f);
  StoreF32(base, 0x820019C0, 1.0f / 255.0f);  // the colour bytes' scale
  rex::WriteBytes(base, kAtlasSeparators, "|", 2);
  Store32(base, kAtlasSizeWord, 64);
  Store32(base, kAtlasCellWord, 16);
  Store32(base, kRenderDeviceWord, device);
  rex::WriteBytes(base, kDefinitionPath, "defs.txt", 9);

  CallGuest(ctx, base, slots::LoadFontDefinitions, {kDefinitionPath});
  const uint32_t atlas = slots::CreateGlyphAtlas.Call(ctx, base, 64u, 64u, device, 16u, 16u);
  check(atlas != 0);
  CallGuest(ctx, base, slots::SetCurrentGlyphCache, {device, atlas});
  const char16_t text[] = u"AC\u3042z";
  // Five units: the four characters and the terminator.
  for (uint32_t i = 0; i < 5; ++i) Store16(base, kText + 2 * i, text[i]);
  // Definition ids come from the input; try the first few.
  const uint32_t defs = Load32(base, kFontDefinitionsWord);
  for (uint32_t id = 0; id < 4 && defs; ++id) {
    const uint32_t node = guest_map::Find(base, defs, id);
    if (node == 0) continue;
    // Requesting again before each pump lets a glyph whose read was only queued in one round be
    // picked up in a later one.
    for (int round = 0; round < 8; ++round) {
      slots::RequestGlyphs.Call(ctx, base, atlas, kText, node + guest_map::kNodeValue);
      slots::PumpGlyphStreaming.Call(ctx, base);
    }
  }
  // Delivers what the pumps left queued before the elements draw.
  completions::RunQueued(ctx, base);
  Store32(base, kGlyphAtlasWord, atlas);
  for (uint32_t id = 0; id < 4 && defs; ++id)
    if (guest_map::Find(base, defs, id) != 0) draw_run(ctx, base, device, id);
  // Drawing may ask for more glyphs, so streaming is pumped and drained again before the counters
  // are checked.
  for (int round = 0; round < 2; ++round) slots::PumpGlyphStreaming.Call(ctx, base);
  completions::RunQueued(ctx, base);
  Store32(base, kGlyphAtlasWord, 0);
  // The comparison is signed, so a negative word passes too.
  check(static_cast<int32_t>(Load32(base, kGlyphReadsBusyWord)) <= 1);
  check(zstream::OpenStreams() == 0);

  // Tear down: the requests, slot nodes, atlas and packs.
  if (const uint32_t set = Load32(base, kGlyphRequestsWord)) {
    // The values are released while the nodes can still be walked; destroying the set comes after.
    for (uint32_t n = guest_map::First(base, set); n; n = guest_map::Next(base, n))
      slots::ReleaseThroughHook.Call(ctx, base, Load32(base, n + guest_map::kNodeValue));
    guest_map::Destroy(ctx, base, set);
  }
  // Frees only the list each slot node points to, skipping empty ones; the nodes themselves go in
  // the next loop.
  for (uint32_t n = guest_map::First(base, atlas + 40); n; n = guest_map::Next(base, n))
    if (const uint32_t list = Load32(base, n + guest_map::kNodeValue + 16))
      slots::ReleaseThroughHook.Call(ctx, base, list);
  for (uint32_t n = guest_map::First(base, atlas + 40); n;) {
    // The successor is read before the node is freed, since the node's links are gone afterwards.
    const uint32_t next = guest_map::Next(base, n);
    slots::ReleaseThroughHook.Call(ctx, base, n);
    n = next;
  }
  // The resource's address is stored inside the atlas, so it is released before the atlas block.
  CallGuest(ctx, base, slots::D3DResource_Release, {Load32(base, atlas + 12)});
  slots::ReleaseThroughHook.Call(ctx, base, atlas);
  slots::ReleaseNamedData.Call(ctx, base);
  check(g_live.empty());
  check(fileio::OpenHandleCount() == 0);
  // The heap goes last because every release above frees into it.
  sysheap::Destroy(base, g_heap);
  return 0;
}
