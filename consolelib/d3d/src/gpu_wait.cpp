// Fences, the blocking check every wait for the GPU runs, and the points
// where the port's frame diagnostics hook in.
#include <atomic>

#include "rex/diagnostics.h"
#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

std::atomic<BlockingCheckHook> g_blocking_check{nullptr};
std::atomic<SwapHook> g_after_swap{nullptr};

void complete_at_once(uint8_t* base, uint32_t device) {
  const uint32_t id_block = Load32(base, device + kIdBlockAddress);
  if (id_block != 0) Store32(base, id_block, Load32(base, device + kIssuedFence));
}
std::atomic<FenceCompleter> g_completer{complete_at_once};

// A wait the fence will never end (it lies past what a time-out marks) is
// given up after this long rather than hang the game.
constexpr uint64_t kWaitCapTicks = 4 * rex::chrono::kGuestTicksPerSecond;

bool reached(uint8_t* base, uint32_t device, uint32_t fence) {
  const uint32_t id_block = Load32(base, device + kIdBlockAddress);
  if (id_block == 0) return true;
  return int32_t(Load32(base, id_block) - fence) >= 0;
}

}  // namespace

void SetGpuWaitHooks(BlockingCheckHook blocking_check, SwapHook after_swap) {
  g_blocking_check = blocking_check;
  g_after_swap = after_swap;
}

void SetFenceCompleter(FenceCompleter completer) { g_completer = completer ? completer : complete_at_once; }

void BlockOnFence(rex::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t fence) {
  const BlockingCheckHook hook = g_blocking_check.load();
  const uint64_t start = rex::chrono::QueryGuestTickCount();
  // The check sees the library's registers: id block, device and blocker.
  const rex::PPCRegister saved_r11 = ctx.r11, saved_r29 = ctx.r29, saved_r30 = ctx.r30, saved_r31 = ctx.r31;
  ctx.r11.u64 = Load32(base, device + kIdBlockAddress);
  ctx.r29.u64 = device;
  ctx.r31.u64 = device + kStandInBlocker;
  do {
    if (!hook || (Load8(base, device + kWaitFlags) & 2) != 0) break;
    rex::PPCRegister thread_block{};
    hook(&thread_block, &ctx.r30);
    g_completer.load()(base, device);
    if (rex::chrono::QueryGuestTickCount() - start > kWaitCapTicks) {
      rex::GetLogger("gpu")->warn("GPU wait for fence {} given up after 4 s", fence);
      break;
    }
  } while (!reached(base, device, fence));
  ctx.r11 = saved_r11;
  ctx.r29 = saved_r29;
  ctx.r30 = saved_r30;
  ctx.r31 = saved_r31;
}

// A swap issues the frame's fence, waits until at most two frames are in
// flight, presents, and then calls the hook after the vertical-blank call.
void SwapFrame(rex::PPCContext& ctx, uint8_t* base, uint32_t device) {
  const uint32_t issued = Load32(base, device + kIssuedFence) + 1;
  Store32(base, device + kIssuedFence, issued);
  Store32(base, device + kSubmitCount, Load32(base, device + kSubmitCount) + 1);
  g_completer.load()(base, device);
  BlockOnFence(ctx, base, device, issued - 2);
  Store32(base, device + kFrameCount, Load32(base, device + kFrameCount) + 1);
  if (const SwapHook hook = g_after_swap.load()) {
    rex::PPCRegister device_slot{};
    device_slot.u64 = device;
    hook(&device_slot);
  }
}

}  // namespace tb::d3d
