// Loads one package file through the whole load chain, as the game does:
// the file lies in a game data folder and is read by the resource system's
// own file callbacks; a loaded package's entries go to the type-handler
// registry and are released through the entry hook, then the package is
// dropped. Every block taken must come back, every file be closed, the load
// be counted as finished and, when asynchronous, its completion told once.
//
// Input: one control byte, then the file; with bit 6, a big-endian u32
// length, the patch file, then the older package.
//   bits 0-1  read granularity 2048, 1, 16, 512
//   bit 2     a read-and-decompress routine is offered (the reader expands)
//   bit 3     the type handlers refuse their entries (the walk ends early)
//   bit 4     asynchronous I/O completes later, newest first (else at once)
//   bit 5     asynchronous load through an I/O object
//   bit 6     a patch package, opened through the open hook's context while
//             the name's own context finds the older package
//   bit 7     write a valid header checksum first
// A synchronous load at granularity 2048 goes through the named resource
// lookup itself.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "consolelib/file_io.h"
#include "core_blocks/blocks.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "image_constants.h"

TB_DECLARE_GUEST(FuzzOpenRouted, 0x0000D000)
TB_DECLARE_GUEST(FuzzReadDecompress, 0x0000D010)
TB_DECLARE_GUEST(FuzzAlloc, 0x0000D030)
TB_DECLARE_GUEST(FuzzFree, 0x0000D040)
TB_DECLARE_GUEST(FuzzShrink, 0x0000D050)
TB_DECLARE_GUEST(FuzzOpenHook, 0x0000D060)
TB_DECLARE_GUEST(FuzzCompletion, 0x0000D070)
TB_DECLARE_GUEST(FuzzTypeHandler, 0x0000D080)
TB_DECLARE_GUEST(FuzzTypeRelease, 0x0000D090)
TB_DECLARE_GUEST(FuzzEntryRelease, 0x0000D0A0)
TB_DECLARE_GUEST(FuzzAsyncOpen, 0x0000D100)
TB_DECLARE_GUEST(FuzzAsyncRead, 0x0000D110)
TB_DECLARE_GUEST(FuzzAsyncReadDecompress, 0x0000D120)
TB_DECLARE_GUEST(FuzzAsyncDecompress, 0x0000D130)
TB_DECLARE_GUEST(FuzzAsyncClose, 0x0000D140)

namespace {

constexpr uint32_t kPoolBase = 0x38000000;
constexpr uint32_t kPoolEnd = 0x3F000000;
constexpr uint32_t kName = 0x30000000;
constexpr uint32_t kPatchName = 0x30000040;
constexpr uint32_t kHandleWord = 0x30000100;
constexpr uint32_t kAltWord = 0x30000104;
constexpr uint32_t kOutWord = 0x30000110;
constexpr uint32_t kEntryWord = 0x30000120;
constexpr uint32_t kResourceWord = 0x30000124;
constexpr uint32_t kObject = 0x30000140;
constexpr uint32_t kTypeNames = 0x30000300;
constexpr uint32_t kHandlerContext = 0x30000340;
constexpr uint32_t kScratch = 0x40000000;  // stored bytes for the reader's own expansion
constexpr uint32_t kStackTop = 0x7FF00000;

struct Pending {
  uint32_t continuation, handle, failed;
};

struct State {
  std::filesystem::path folder;
  std::map<uint32_t, uint32_t> live;
  uint32_t next = kPoolBase;
  bool refuse = false;     // what the type handlers answer
  bool later = false;      // asynchronous completions wait for the driver
  std::vector<Pending> pending;
  uint32_t completions = 0;
  uint32_t completed_handle = 0, completed_errors = 0;
};
State* g_state = nullptr;

uint8_t* memory() { return tb::fuzz::GuestMemoryForRun(); }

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

rex::PPCContext& context() {
  static rex::PPCContext ctx{};
  return ctx;
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  auto& ctx = context();
  ctx.r1.u64 = kStackTop - 0x100;
  return tb::CallGuest(ctx, memory(), slot, args);
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

void remove_folder() {
  std::error_code ec;
  if (g_state) std::filesystem::remove_all(g_state->folder, ec);
}

State& state() {
  if (g_state) return *g_state;
  g_state = new State;
  char folder[] = "/tmp/tb_fuzz_package_XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  g_state->folder = folder;
  std::atexit(remove_folder);
  tb::fileio::SetGameDataRoot(g_state->folder);

  uint8_t* base = memory();
  auto str = [&](uint32_t at, const char* s) { rex::WriteBytes(base, at, s, std::strlen(s) + 1); };
  str(tb::kPackageMagic, "PK01");
  str(tb::kPatchMagic, "PT01");
  rex::WriteBytes(base, tb::kPackageSignature, "Q88-PACKAGE-7", 13);
  rex::WriteBytes(base, tb::kPatchSignature, "Q88-PATCH-SIG-16", 16);
  str(tb::kConst918, "main");
  str(0x30000200, "aux");
  str(0x30000210, "gpu");
  str(kName, "game:\\fuzz.pkg");
  str(kPatchName, "game:\\patch.pkg");
  call(tb::slots::InitBlockDecoder, {});
  uint32_t a = tb::slots::FuzzAlloc.guest_address(), f = tb::slots::FuzzFree.guest_address();
  call(tb::slots::RegisterNamedEntry, {tb::kConst918, a, f, tb::slots::FuzzShrink.guest_address()});
  call(tb::slots::RegisterNamedEntry, {0x30000200, a, f, 0});
  call(tb::slots::RegisterNamedEntry, {0x30000210, a, f, 0});

  // Types: one with a handler and a release routine, one with a handler
  // only, one with a release routine only.
  str(kTypeNames, "tex");
  str(kTypeNames + 8, "mdl");
  str(kTypeNames + 16, "nil");
  str(kHandlerContext, "ctx");
  uint32_t handler = tb::slots::FuzzTypeHandler.guest_address();
  uint32_t release = tb::slots::FuzzTypeRelease.guest_address();
  call(tb::slots::RegisterTypeHandler, {kTypeNames, handler, release});
  call(tb::slots::RegisterTypeHandler, {kTypeNames + 8, handler, 0});
  call(tb::slots::RegisterTypeHandler, {kTypeNames + 16, 0, release});
  call(tb::slots::SetResourceHookC, {tb::slots::FuzzEntryRelease.guest_address()});
  return *g_state;
}

// The asynchronous object's operations end by calling their continuation
// with (object, handle, failed), at once or when the driver runs them.
void complete(rex::PPCContext& ctx, uint8_t* base, uint32_t continuation, uint32_t handle, uint32_t failed) {
  if (g_state->later) {
    g_state->pending.push_back({continuation, handle, failed});
    return;
  }
  tb::CallRoutine(ctx, base, continuation, {kObject, handle, failed});
}

// The patch's own file is reached through the open hook's context.
uint32_t open_routed(rex::PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t path) {
  return tb::CallGuest(ctx, base, tb::slots::IoOpenCallback, {word, word == kAltWord ? kPatchName : path});
}

// Stored bytes read whole, then expanded by the file callback.
uint32_t read_decompress(rex::PPCContext& ctx, uint8_t* base, uint32_t io, uint32_t offset, uint32_t count,
                         uint32_t dest, uint32_t unpacked) {
  if (count > 0x08000000) return 1;
  if (tb::slots::IoReadCallback.Call(ctx, base, io, offset, count, kScratch, 0u) != 0) return 1;
  return tb::slots::IoReadCompressedCallback.Call(ctx, base, io, kScratch, count, dest, unpacked);
}

}  // namespace

TB_GUEST_FUNCTION(FuzzOpenHook) { Store32(base, ctx.r4.u32, kAltWord); }

TB_GUEST_FUNCTION(FuzzOpenRouted) { ctx.r3.u64 = open_routed(ctx, base, ctx.r3.u32, ctx.r4.u32); }

TB_GUEST_FUNCTION(FuzzReadDecompress) {
  ctx.r3.u64 = read_decompress(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
}

TB_GUEST_FUNCTION(FuzzAsyncOpen) {
  uint32_t io = ctx.r3.u32, path = ctx.r4.u32, next = ctx.r5.u32, handle = ctx.r6.u32;
  complete(ctx, base, next, handle, open_routed(ctx, base, io, path));
}

TB_GUEST_FUNCTION(FuzzAsyncRead) {
  uint32_t io = ctx.r3.u32, offset = ctx.r4.u32, count = ctx.r5.u32, dest = ctx.r6.u32;
  uint32_t next = ctx.r7.u32, handle = ctx.r8.u32;
  uint32_t r = tb::slots::IoReadCallback.Call(ctx, base, io, offset, count, dest, 0u);
  complete(ctx, base, next, handle, r);
}

TB_GUEST_FUNCTION(FuzzAsyncReadDecompress) {
  uint32_t io = ctx.r3.u32, offset = ctx.r4.u32, count = ctx.r5.u32, dest = ctx.r6.u32;
  uint32_t unpacked = ctx.r7.u32, next = ctx.r8.u32, handle = ctx.r9.u32;
  complete(ctx, base, next, handle, read_decompress(ctx, base, io, offset, count, dest, unpacked));
}

TB_GUEST_FUNCTION(FuzzAsyncDecompress) {
  uint32_t io = ctx.r3.u32, source = ctx.r4.u32, packed = ctx.r5.u32, dest = ctx.r6.u32;
  uint32_t unpacked = ctx.r7.u32, next = ctx.r8.u32, handle = ctx.r9.u32;
  uint32_t r = tb::slots::IoReadCompressedCallback.Call(ctx, base, io, source, packed, dest, unpacked);
  complete(ctx, base, next, handle, r);
}

TB_GUEST_FUNCTION(FuzzAsyncClose) { tb::slots::IoCloseCallback.Call(ctx, base, ctx.r3.u32); }

TB_GUEST_FUNCTION(FuzzCompletion) {
  ++g_state->completions;
  g_state->completed_handle = ctx.r3.u32;
  g_state->completed_errors = ctx.r5.u32;
}

TB_GUEST_FUNCTION(FuzzTypeHandler) {
  if (ctx.r3.u32 != kHandlerContext && ctx.r3.u32 != tb::kConst91E) std::abort();
  ctx.r3.u64 = g_state->refuse ? 1 : 0;
}

TB_GUEST_FUNCTION(FuzzTypeRelease) {
  if (ctx.r3.u32 != ctx.r4.u32) std::abort();
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(FuzzEntryRelease) { tb::slots::CallTypeHandlerSecond.Call(ctx, base, ctx.r3.u32); }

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

namespace {

// The entries of a loaded package to their types, as the named resource
// lookup walks them, then the rest to the release hook and the package
// dropped.
void use_package(uint32_t handle) {
  uint8_t* base = memory();
  auto count = static_cast<int32_t>(call(tb::slots::RegistryEntryCount, {handle}));
  rex::Store32(base, kEntryWord, 0);
  for (int32_t i = 0; i < count && i < 100000; ++i) {
    call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
    uint32_t entry = rex::Load32(base, kEntryWord);
    if (entry == 0) continue;
    if (call(tb::slots::CallTypeHandler, {kHandlerContext, entry}) != 0) break;
  }
  call(tb::slots::ForEachRegisteredEntry, {handle});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  State& s = state();
  uint8_t* base = memory();
  static const uint32_t kGranularity[4] = {2048, 1, 16, 512};
  const uint8_t control = data[0];
  uint32_t granularity = kGranularity[control & 3];
  bool reader = control & 0x04;
  bool async = control & 0x20;
  bool patched = control & 0x40;
  std::vector<uint8_t> patch, file(data + 1, data + size);
  if (patched) {
    if (file.size() < 4) return 0;
    size_t length = std::min<size_t>(uint32_t(file[0]) << 24 | uint32_t(file[1]) << 16 | uint32_t(file[2]) << 8 | file[3],
                                     file.size() - 4);
    patch.assign(file.begin() + 4, file.begin() + 4 + length);
    file.erase(file.begin(), file.begin() + 4 + length);
  }
  if ((control & 0x80) && file.size() >= 120) {
    bool console = file[72] & 1;
    std::memset(file.data() + 24, 0, 4);
    uint32_t h = elf_hash(file.data(), 120);
    for (int i = 0; i < 4; ++i) file[24 + i] = static_cast<uint8_t>(h >> (console ? 24 - 8 * i : 8 * i));
  }
  write_file(s.folder / "fuzz.pkg", file);
  if (patched) write_file(s.folder / "patch.pkg", patch);
  else std::filesystem::remove(s.folder / "patch.pkg");

  s.next = kPoolBase;
  s.refuse = control & 0x08;
  s.later = control & 0x10;
  s.pending.clear();
  s.completions = 0;
  uint32_t open = patched ? tb::slots::FuzzOpenRouted.guest_address() : tb::slots::IoOpenCallback.guest_address();
  call(tb::slots::RegisterIoCallbacks,
       {open, tb::slots::IoReadCallback.guest_address(), tb::slots::IoReadCompressedCallback.guest_address(),
        tb::slots::IoCloseCallback.guest_address(), reader ? tb::slots::FuzzReadDecompress.guest_address() : 0});
  rex::Store32(base, tb::kIoOpenHookWord, patched ? tb::slots::FuzzOpenHook.guest_address() : 0);

  if (async) {
    const uint32_t routines[5] = {
        tb::slots::FuzzAsyncOpen.guest_address(), tb::slots::FuzzAsyncRead.guest_address(),
        reader ? tb::slots::FuzzAsyncReadDecompress.guest_address() : 0,
        tb::slots::FuzzAsyncDecompress.guest_address(), tb::slots::FuzzAsyncClose.guest_address()};
    for (int i = 0; i < 5; ++i) rex::Store32(base, kObject + 4 * i, routines[i]);
    rex::Store32(base, kObject + tb::kAsyncCounter, 1);
    uint32_t flags = tb::kStatAsync | (reader && granularity == 1 ? tb::kStatReaderExpands : 0);
    call(tb::slots::StartPackageLoad, {kObject, kName, tb::slots::FuzzCompletion.guest_address(), kHandleWord,
                                       kOutWord, flags, granularity, 0});
    while (!s.pending.empty()) {
      Pending p = s.pending.back();
      s.pending.pop_back();
      auto& ctx = context();
      ctx.r1.u64 = kStackTop - 0x100;
      tb::CallRoutine(ctx, base, p.continuation, {kObject, p.handle, p.failed});
    }
    // One load, one completion; the object's count of loads is back.
    if (s.completions != 1) std::abort();
    if (!patched && rex::Load32(base, kObject + tb::kAsyncCounter) != 0) std::abort();
    if (std::getenv("TB_FUZZ_VERBOSE")) std::fprintf(stderr, "async load result 0x%x\n", s.completed_errors);
    if (s.completed_errors == 0 && s.completed_handle != 0) use_package(s.completed_handle);
  } else if (granularity == 2048 && !reader) {
    rex::Store32(base, kResourceWord, 0);
    call(tb::slots::FindNamedResource, {kName, kResourceWord, kEntryWord});
    uint32_t resource = rex::Load32(base, kResourceWord);
    if (std::getenv("TB_FUZZ_VERBOSE")) std::fprintf(stderr, "named resource 0x%x\n", resource);
    if (resource) call(tb::slots::ForEachRegisteredEntry, {resource});
  } else {
    uint32_t r = call(tb::slots::RegistryLookupByName, {kName, 0, kHandleWord, kOutWord, granularity});
    if (std::getenv("TB_FUZZ_VERBOSE")) std::fprintf(stderr, "load result 0x%x\n", r);
    if (r == 0) use_package(rex::Load32(base, kOutWord));
  }
  if (!s.live.empty() || tb::fileio::OpenHandleCount() != 0 || rex::Load32(base, tb::kLoadsInProgress) != 0)
    std::abort();
  return 0;
}
