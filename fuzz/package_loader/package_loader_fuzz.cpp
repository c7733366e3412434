// Loads one package file from memory through the whole load chain, walks
// its entries and releases it; every block taken must come back, the file
// must be closed and the load counted as finished.
//
// Input: one control byte (bits 0-1: read granularity 2048, 1, 16, 512; bit
// 7: write a valid header checksum first; bit 6: a patch package, whose file
// is opened through the open hook's context while the name's own context
// finds the older package), then the file; with bit 6, a big-endian u32
// length, the patch file, then the older package.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core_blocks/blocks.h"
#include "core_resources/resources.h"
#include "game_resource_startup/resource_startup.h"

TB_DECLARE_GUEST(FuzzOpen, 0x0000D000)
TB_DECLARE_GUEST(FuzzRead, 0x0000D010)
TB_DECLARE_GUEST(FuzzClose, 0x0000D020)
TB_DECLARE_GUEST(FuzzAlloc, 0x0000D030)
TB_DECLARE_GUEST(FuzzFree, 0x0000D040)
TB_DECLARE_GUEST(FuzzShrink, 0x0000D050)
TB_DECLARE_GUEST(FuzzOpenHook, 0x0000D060)

namespace {

constexpr uint32_t kPoolBase = 0x38000000;
constexpr uint32_t kPoolEnd = 0x3F000000;
constexpr uint32_t kName = 0x30000000;
constexpr uint32_t kHandleWord = 0x30000100;
constexpr uint32_t kAltWord = 0x30000104;
constexpr uint32_t kOutWord = 0x30000110;
constexpr uint32_t kEntryWord = 0x30000120;
constexpr uint32_t kStackTop = 0x7FF00000;

struct State {
  rex::GuestMemory memory;
  rex::PPCContext ctx{};
  // By context: the name's own, then the open hook's.
  const uint8_t* file[2] = {};
  size_t file_size[2] = {};
  bool open[2] = {};
  std::map<uint32_t, uint32_t> live;
  uint32_t next = kPoolBase;
};
State* g_state = nullptr;

uint32_t elf_hash(const uint8_t* b, size_t n) {
  uint32_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b[i])));
    if (h >= 0x10000000u) {
      uint32_t g = h & 0xF0000000u;
      h = h ^ (g >> 24) ^ g;
    }
  }
  return h;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  auto& ctx = g_state->ctx;
  unsigned i = 0;
  for (uint32_t v : args) ctx.gpr(3 + i++).u64 = v;
  ctx.r1.u64 = kStackTop - 0x100;
  slot.Call(ctx, g_state->memory.base());
  return ctx.r3.u32;
}

State& state() {
  if (!g_state) {
    g_state = new State;
    if (!g_state->memory.Reserve()) std::abort();
    uint8_t* base = g_state->memory.base();
    rex::SetCurrentGuestBase(base);
    auto str = [&](uint32_t at, const char* s) { rex::WriteBytes(base, at, s, std::strlen(s) + 1); };
    str(tb::kPackageMagic, "PK01");
    str(tb::kPatchMagic, "PT01");
    rex::WriteBytes(base, tb::kPackageSignature, "Q88-PACKAGE-7", 13);
    rex::WriteBytes(base, tb::kPatchSignature, "Q88-PATCH-SIG-16", 16);
    str(tb::kDefaultAllocatorName, "main");
    str(0x30000200, "aux");
    str(0x30000210, "gpu");
    call(tb::slots::InitBlockDecoder, {});
    call(tb::slots::RegisterIoCallbacks, {tb::slots::FuzzOpen.guest_address(), tb::slots::FuzzRead.guest_address(),
                                          tb::slots::IoReadCompressedCallback.guest_address(),
                                          tb::slots::FuzzClose.guest_address(), 0});
    uint32_t a = tb::slots::FuzzAlloc.guest_address(), f = tb::slots::FuzzFree.guest_address();
    call(tb::slots::RegisterNamedEntry, {tb::kDefaultAllocatorName, a, f, tb::slots::FuzzShrink.guest_address()});
    call(tb::slots::RegisterNamedEntry, {0x30000200, a, f, 0});
    call(tb::slots::RegisterNamedEntry, {0x30000210, a, f, 0});
    str(kName, "game:\\fuzz.pkg");
  }
  return *g_state;
}

}  // namespace

namespace {
int file_of(uint32_t context) { return context == kAltWord ? 1 : 0; }
}  // namespace

TB_GUEST_FUNCTION(FuzzOpenHook) { Store32(base, ctx.r4.u32, kAltWord); }

TB_GUEST_FUNCTION(FuzzOpen) {
  int f = file_of(ctx.r3.u32);
  if (g_state->open[f]) std::abort();  // opened twice
  g_state->open[f] = true;
  Store32(base, ctx.r3.u32, 7);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(FuzzRead) {
  uint32_t offset = ctx.r4.u32, count = ctx.r5.u32, dest = ctx.r6.u32, got_word = ctx.r7.u32;
  int f = file_of(ctx.r3.u32);
  if (!g_state->open[f]) std::abort();
  size_t size = g_state->file_size[f];
  uint32_t got = offset < size ? static_cast<uint32_t>(std::min<size_t>(count, size - offset)) : 0;
  if (uint64_t(dest) + count > rex::kGuestAddressSpace) std::abort();
  if (got) rex::WriteBytes(base, dest, g_state->file[f] + offset, got);
  if (got_word) Store32(base, got_word, got);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(FuzzClose) {
  int f = file_of(ctx.r3.u32);
  if (!g_state->open[f]) std::abort();  // closed twice, or never opened
  g_state->open[f] = false;
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(FuzzAlloc) {
  uint32_t size = ctx.r4.u32;
  uint32_t block = g_state->next;
  if (uint64_t(block) + size + 64 > kPoolEnd) {
    ctx.r3.u64 = 0;
    return;
  }
  g_state->next = (block + size + 64 + 15) & ~15u;
  g_state->live[block] = size;
  ctx.r3.u64 = block;
}

TB_GUEST_FUNCTION(FuzzFree) {
  if (!g_state->live.erase(ctx.r4.u32)) std::abort();  // a block never handed out
}

TB_GUEST_FUNCTION(FuzzShrink) {
  auto it = g_state->live.find(ctx.r4.u32);
  if (it == g_state->live.end() || ctx.r5.u32 > it->second) std::abort();
  it->second = ctx.r5.u32;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  State& s = state();
  static const uint32_t kGranularity[4] = {2048, 1, 16, 512};
  uint32_t granularity = kGranularity[data[0] & 3];
  std::vector<uint8_t> patch, file(data + 1, data + size);
  bool patched = data[0] & 0x40;
  if (patched) {
    if (file.size() < 4) return 0;
    size_t length = std::min<size_t>(uint32_t(file[0]) << 24 | uint32_t(file[1]) << 16 | uint32_t(file[2]) << 8 | file[3],
                                     file.size() - 4);
    patch.assign(file.begin() + 4, file.begin() + 4 + length);
    file.erase(file.begin(), file.begin() + 4 + length);
  }
  if ((data[0] & 0x80) && file.size() >= 120) {
    bool console = file[72] & 1;
    std::memset(file.data() + 24, 0, 4);
    uint32_t h = elf_hash(file.data(), 120);
    for (int i = 0; i < 4; ++i) file[24 + i] = static_cast<uint8_t>(h >> (console ? 24 - 8 * i : 8 * i));
  }
  s.file[0] = file.data();
  s.file_size[0] = file.size();
  s.file[1] = patch.data();
  s.file_size[1] = patch.size();
  s.next = kPoolBase;
  rex::Store32(s.memory.base(), tb::kIoOpenHookWord, patched ? tb::slots::FuzzOpenHook.guest_address() : 0);

  uint32_t r = call(tb::slots::RegistryLookupByName, {kName, 0, kHandleWord, kOutWord, granularity});
  if (std::getenv("TB_FUZZ_VERBOSE")) std::fprintf(stderr, "load result 0x%x\n", r);
  if (r == 0) {
    uint32_t handle = rex::Load32(s.memory.base(), kOutWord);
    uint32_t count = call(tb::slots::RegistryEntryCount, {handle});
    for (uint32_t i = 0; i < count && i < 100000; ++i) call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
    call(tb::slots::ReleasePackage, {handle});
  }
  if (!s.live.empty() || s.open[0] || s.open[1] || rex::Load32(s.memory.base(), tb::kLoadsInProgress) != 0) std::abort();
  return 0;
}
