// Allocate/free pairs of a game heap and of the system heap under it against
// the host's malloc on the same sizes: alone, and among 1024 live blocks (the
// block tree at depth, the system heap's bins fragmented).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "consolelib/system_heap.h"
#include "core_heap/heap.h"
#include "rex/thread.h"

namespace {

// Hands a value to the optimiser as read; a read-only use, since the
// read-write form mislays 32-bit locals with this compiler.
template <typename T>
void keep(T value) {
  // The cast picks the const overload; a plain lvalue would bind to the read-write one.
  benchmark::DoNotOptimize(static_cast<const T&>(value));
}

// Guest address of the word where HeapCreate leaves the new heap's address.
constexpr uint32_t kHandle = 0x20000000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr int kLive = 1024;

// Guest memory, the function table and one game heap aligned to 16, as the
// pools have them.
struct GameHeap {
  rex::GuestMemory memory;
  // rex is handed a bare pointer to this vector's data, so it must not be resized or destroyed
  // while that table is set.
  std::vector<rex::GuestFunctionPair> table;
  rex::PPCContext ctx{};
  uint32_t heap = 0;

  // Builds the guest before the first guest call: memory, base, function table, then the stack
  // pointer in r1. It returns false if the memory can't be reserved or the handle word is still
  // zero after HeapCreate.
  bool Open() {
    if (!memory.Reserve()) return false;
    rex::SetCurrentGuestBase(memory.base());
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
    ctx.r1.u64 = kStackTop;
    Call(tb::slots::HeapCreate, kHandle, 0x100000, 0);
    heap = rex::Load32(memory.base(), kHandle);
    Call(tb::slots::HeapSetAlignment, heap, 16);
    return heap != 0;
  }
  // Runs before the members are destroyed, so rex lets go of the table and the memory while both
  // still exist. It also runs after a failed Open.
  ~GameHeap() {
    rex::SetFunctionTable(nullptr);
    rex::FillIndirectTable(nullptr, nullptr);
    rex::SetCurrentGuestBase(nullptr);
  }
  // Passes up to three arguments in r3 to r5, with zero for those left out, and returns r3. For a
  // slot without a result, such as the release, the return value means nothing.
  uint32_t Call(const rex::GuestFunctionSlot& slot, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    ctx.r5.u64 = c;
    slot.Call(ctx, memory.base());
    return ctx.r3.u32;
  }
  uint32_t Allocate(uint32_t size) { return Call(tb::slots::HeapAllocate, heap, size); }
  void Release(uint32_t block) { Call(tb::slots::HeapRelease, heap, block); }
};

// Each block is released before the next request, so the heap holds at most one of the loop's
// blocks at a time.
void BM_GameHeapPair(benchmark::State& state) {
  GameHeap h;
  if (!h.Open()) return state.SkipWithError("no game heap");
  auto size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint32_t block = h.Allocate(size);
    keep(block);
    h.Release(block);
  }
}
BENCHMARK(BM_GameHeapPair)->Arg(16)->Arg(100)->Arg(1024)->Arg(16384);

void BM_MallocPair(benchmark::State& state) {
  auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::malloc(size);
    // Without this use the compiler may drop the malloc and free as a pair with no effect.
    keep(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocPair)->Arg(16)->Arg(100)->Arg(1024)->Arg(16384);

// Calls the system heap's functions directly with the memory base, so unlike the game heap it
// needs no function table, context or guest stack.
void BM_SystemHeapPair(benchmark::State& state) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) return state.SkipWithError("no guest memory");
  uint32_t heap = tb::sysheap::Create(memory.base(), 0, 0x100000, 0);
  auto size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint32_t block = tb::sysheap::Allocate(memory.base(), heap, 0, size);
    keep(block);
    tb::sysheap::Free(memory.base(), heap, 0, block);
  }
}
BENCHMARK(BM_SystemHeapPair)->Arg(16)->Arg(100)->Arg(1024)->Arg(16384);

// Sizes of the churn: the same sequence for both allocators.
std::vector<uint32_t> churn_sizes(uint32_t top) {
  // The fixed seed gives the same sizes for each allocator and each run; a changed seed makes
  // earlier figures hard to compare.
  std::mt19937 rng(5);
  std::vector<uint32_t> sizes(4096);
  // Sizes run from 8 to top + 7: with 256 that is 8 to 263 bytes.
  for (auto& s : sizes) s = 8 + rng() % top;
  return sizes;
}

void BM_GameHeapChurn(benchmark::State& state) {
  GameHeap h;
  if (!h.Open()) return state.SkipWithError("no game heap");
  auto sizes = churn_sizes(static_cast<uint32_t>(state.range(0)));
  std::vector<uint32_t> live(kLive);
  // Fills the live set before timing starts, with the first 1024 of the 4096 sizes.
  for (int i = 0; i < kLive; ++i) live[i] = h.Allocate(sizes[i]);
  size_t n = 0;
  for (auto _ : state) {
    // 7919 is odd and so shares no factor with 1024: the slots go 0, 751, 478 and so on, and each
    // is replaced once in 1024 steps. Blocks are thus freed out of the order they were allocated
    // in.
    size_t slot = (n * 7919) % kLive;
    h.Release(live[slot]);
    // The release comes first, so the live count dips to 1023 and returns to 1024. Slot 0 takes
    // sizes 0, 1024, 2048 and 3072 in turn, so a freed block is usually replaced by one of another
    // size.
    live[slot] = h.Allocate(sizes[n % sizes.size()]);
    ++n;
  }
  for (uint32_t b : live) h.Release(b);
}
BENCHMARK(BM_GameHeapChurn)->Arg(256)->Arg(4096);

void BM_MallocChurn(benchmark::State& state) {
  auto sizes = churn_sizes(static_cast<uint32_t>(state.range(0)));
  std::vector<void*> live(kLive);
  for (int i = 0; i < kLive; ++i) live[i] = std::malloc(sizes[i]);
  size_t n = 0;
  for (auto _ : state) {
    size_t slot = (n * 7919) % kLive;
    std::free(live[slot]);
    live[slot] = std::malloc(sizes[n % sizes.size()]);
    keep(live[slot]);
    ++n;
  }
  // Host memory outlives the benchmark, so the live blocks must be freed here; the loop has ended
  // and this isn't timed.
  for (void* b : live) std::free(b);
}
BENCHMARK(BM_MallocChurn)->Arg(256)->Arg(4096);

void BM_SystemHeapChurn(benchmark::State& state) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) return state.SkipWithError("no guest memory");
  uint8_t* base = memory.base();
  // The heap lives in this function's own guest memory, so each run starts from a fresh one.
  uint32_t heap = tb::sysheap::Create(base, 0, 0x100000, 0);
  auto sizes = churn_sizes(static_cast<uint32_t>(state.range(0)));
  std::vector<uint32_t> live(kLive);
  for (int i = 0; i < kLive; ++i) live[i] = tb::sysheap::Allocate(base, heap, 0, sizes[i]);
  size_t n = 0;
  for (auto _ : state) {
    size_t slot = (n * 7919) % kLive;
    tb::sysheap::Free(base, heap, 0, live[slot]);
    live[slot] = tb::sysheap::Allocate(base, heap, 0, sizes[n % sizes.size()]);
    keep(live[slot]);
    ++n;
  }
  for (uint32_t b : live) tb::sysheap::Free(base, heap, 0, b);
}
BENCHMARK(BM_SystemHeapChurn)->Arg(256)->Arg(4096);

}  // namespace
