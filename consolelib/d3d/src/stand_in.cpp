// The stand-in's host side: its call log, its guest allocations and the
// texture layout that every texture routine shares.
#include <algorithm>
#include <map>

#include "consolelib/d3d/device_record.h"
#include "consolelib/physical_memory.h"
#include "stand_in_internal.h"

namespace tb::d3d {

namespace {

// The logs keep the latest entries only, so a long run's memory stays flat:
// at twice the limit the older half goes.
template <class T>
void append_bounded(std::vector<T>& log, T entry) {
  // Erasing a whole half at once keeps appends cheap: the log drops from twice the limit to the
  // limit, then grows again. Indexes and references into it do not survive this.
  if (log.size() >= 2 * kStandInLogLimit) log.erase(log.begin(), log.begin() + kStandInLogLimit);
  log.push_back(std::move(entry));
}

// The log is a function-local static, built on first use, so it works however early a call is
// logged.
std::vector<DeviceCall>& call_log() {
  static std::vector<DeviceCall> log;
  return log;
}

// Masks instead of dividing, so the alignment must be a power of two; the values pitch_alignment
// yields are 256 or 512.
uint32_t align_up(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

// A side stops at one texel while the other keeps shrinking: 64x4 at level 4 is 4x1.
uint32_t level_extent(uint32_t size, uint32_t level) { return std::max(1u, size >> level); }

uint32_t pitch_alignment(uint32_t block, uint32_t block_bytes) {
  // A pitch in whole units of 32 texels, and never under 256 bytes.
  return std::max(256u, 32 * block_bytes / block);
}

// Rounds up to whole blocks, then to the pitch unit. A width of 100 in 4x4 blocks of 16 bytes is
// 25 blocks, 400 bytes, padded to 512.
uint32_t computed_pitch(const TextureLayout& t, uint32_t level) {
  const uint32_t blocks = (level_extent(t.width, level) + t.block - 1) / t.block;
  return align_up(blocks * t.block_bytes, pitch_alignment(t.block, t.block_bytes));
}

uint32_t level_bytes(const TextureLayout& t, uint32_t level) {
  return computed_pitch(t, level) * LevelRows(t, level);
}

std::vector<DeviceDraw>& draws() {
  static std::vector<DeviceDraw> list;
  return list;
}

std::map<uint32_t, std::string>& compiled_sources() {
  static std::map<uint32_t, std::string> sources;
  return sources;
}

}  // namespace

// A second text for the same code address replaces the first.
void RememberSource(uint32_t code, std::string text) { compiled_sources()[code] = std::move(text); }

// Gives an empty string for an address that was never remembered.
std::string CompiledSource(const uint8_t*, uint32_t code) {
  const auto found = compiled_sources().find(code);
  return found == compiled_sources().end() ? std::string() : found->second;
}

// This is the live log, not a copy: further calls change it and may move its entries. CallsTo
// returns copies.
const std::vector<DeviceCall>& CallLog() { return call_log(); }

std::vector<DeviceCall> CallsTo(const std::string& name) {
  std::vector<DeviceCall> out;
  for (const auto& call : call_log())
    if (call.name == name) out.push_back(call);
  return out;
}

// Records the low 32 bits of r3 to r10 and f1 whether or not the callee uses them. Call it before
// r3 is overwritten with a result, or the first argument is lost.
void LogCall(const char* name, const rex::PPCContext& ctx) {
  DeviceCall call{name,
                  {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32,
                   ctx.r9.u32, ctx.r10.u32},
                  ctx.f1.f64};
  append_bounded(call_log(), std::move(call));
}

const std::vector<DeviceDraw>& Draws() { return draws(); }
void RecordDraw(DeviceDraw draw) { append_bounded(draws(), std::move(draw)); }

// Clears the host-side records only; guest allocations stay as they are.
void ResetStandIn() {
  call_log().clear();
  draws().clear();
  compiled_sources().clear();
  ResetShaderWarnings();
}

// The call is logged even when it is then refused, so the log also shows calls made without a
// device.
bool LiveDevice(const char* name, const rex::PPCContext& ctx) {
  LogCall(name, ctx);
  if (ctx.r3.u32 != 0) return true;
  rex::GetLogger("gpu")->warn("{} called without a device; ignored", name);
  return false;
}

// Alignment is at least 16, and the block is zeroed; creators depend on that for fields they never
// set, such as a buffer's lock count. Returns 0 on failure.
uint32_t AllocateGuest(uint8_t* base, uint32_t size, uint32_t alignment) {
  const uint32_t block = physmem::Allocate(base, size, std::max(alignment, 16u));
  if (block != 0) std::fill_n(base + block, size, uint8_t{0});
  return block;
}

void FreeGuest(uint8_t* base, uint32_t block) { physmem::Free(base, block); }

uint64_t ConstantGroupBits(uint32_t first, uint32_t count) {
  uint64_t bits = 0;
  // One bit covers four registers, from bit 63 down, and the step jumps to the next group's start.
  // First 6 with count 5 visits 6 and 8, setting bits 62 and 61.
  for (uint32_t r = first; r < first + count && r < kConstantRegisters; r += 4 - (r & 3))
    bits |= 1ull << (63 - r / 4);
  return bits;
}

void FormatBlock(uint32_t format_number, uint32_t& block, uint32_t& block_bytes) {
  block = 1;
  switch (format_number) {
    case 2: block_bytes = 1; break;  // 8-bit
    case 3: case 4: case 10: case 15: block_bytes = 2; break;
    case 18: block = 4; block_bytes = 8; break;   // 4x4 blocks of 8 bytes
    case 19: case 20: block = 4; block_bytes = 16; break;
    case 25: case 26: block_bytes = 8; break;     // 64-bit
    case 35: block_bytes = 16; break;             // 128-bit
    // Format numbers not listed are taken as single texels of 4 bytes.
    default: block_bytes = 4; break;
  }
}

// Undoes the packing of WriteTextureHeader; sizes and level count are stored less one, so 1 is
// added back.
TextureLayout ReadTextureLayout(const uint8_t* base, uint32_t header) {
  TextureLayout t;
  const auto& h = View<TextureHeader>(base, header);
  const uint32_t w1 = h.fetch[1], w2 = h.fetch[2], w4 = h.fetch[4], w5 = h.fetch[5];
  t.format = w1 & 0x3F;
  t.width = (w2 & 0x1FFF) + 1;
  t.height = ((w2 >> 13) & 0x1FFF) + 1;
  t.levels = ((w4 >> 6) & 0xF) + 1;
  t.base = w1 & 0xFFFFF000u;
  t.mips = w5 & 0xFFFFF000u;
  FormatBlock(t.format, t.block, t.block_bytes);
  return t;
}

uint32_t LevelRows(const TextureLayout& t, uint32_t level) {
  return (level_extent(t.height, level) + t.block - 1) / t.block;
}

uint32_t LevelPitch(const TextureLayout& t, uint32_t level) { return computed_pitch(t, level); }

// Mips are packed one behind another with no page rounding between them. For 64x64 with 4-byte
// texels, level 3 starts 8192 + 4096 = 12288 bytes past the mip base.
uint32_t LevelAddress(const TextureLayout& t, uint32_t level) {
  if (level == 0) return t.base;
  uint32_t address = t.mips;
  for (uint32_t l = 1; l < level; ++l) address += level_bytes(t, l);
  return address;
}

uint32_t MipBytes(const TextureLayout& t) {
  uint32_t total = 0;
  for (uint32_t l = 1; l < t.levels; ++l) total += level_bytes(t, l);
  return total;
}

void WriteTextureHeader(uint8_t* base, uint32_t header, uint32_t width, uint32_t height,
                        uint32_t levels, uint32_t format, uint32_t data, uint32_t mips) {
  auto& h = View<TextureHeader>(base, header);
  TextureLayout t;
  t.format = format & 0x3F;
  t.width = std::max(1u, width);
  t.height = std::max(1u, height);
  FormatBlock(t.format, t.block, t.block_bytes);
  // The header wants the pitch in texels: 512 bytes of 16-byte 4x4 blocks is 32 blocks, 128
  // texels, stored below as 4 units of 32.
  const uint32_t pitch_texels = computed_pitch(t, 0) / t.block_bytes * t.block;
  const uint32_t tiled = (format >> 8) & 1;
  h.header.common = kTextureResource;
  h.header.ref_count = 1;
  h.fetch[0] = (tiled << 31) | (((pitch_texels / 32) & 0x1FF) << 22) | 0x2;
  // The low 12 bits of the address give way to format fields, so data that is not page-aligned
  // would be silently moved down.
  h.fetch[1] = (data & 0xFFFFF000u) | (((format >> 6) & 3) << 6) | t.format;
  h.fetch[2] = ((t.height - 1) & 0x1FFF) << 13 | ((t.width - 1) & 0x1FFF);
  // The format code's channel selectors.
  h.fetch[3] = ((format >> 18) & 0xFFF) << 1;
  h.fetch[4] = ((std::max(1u, levels) - 1) & 0xF) << 6;
  h.fetch[5] = (mips & 0xFFFFF000u) | (1u << 9);
}

}  // namespace tb::d3d
