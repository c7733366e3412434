// Device creation: the device record in guest memory with its start-up
// register values and the ring that BeginVertices hands vertices out of.
#include <algorithm>

#include "stand_in_internal.h"

namespace tb::d3d {

namespace {

constexpr uint32_t kPresentWidth = 0, kPresentHeight = 4;

void set_initial_state(uint8_t* base, uint32_t device, uint32_t width, uint32_t height) {
  // Depth test and write on with less-or-equal, every colour channel
  // written, blending off with one and zero, the viewport transform on.
  Store32(base, device + kDepthEnable, 1);
  Store32(base, device + kDepthControl, (1u << 1) | (1u << 2) | (3u << 4));
  Store32(base, device + kColourWriteMask, 0xF);
  Store32(base, device + kBlendControl, 1u | (0u << 8) | (1u << 16) | (0u << 24));
  Store32(base, device + kViewportControl, 0x3F);
  const float viewport[6] = {0, 0, float(width), float(height), 0, 1};
  for (unsigned i = 0; i < 6; ++i) StoreF32(base, device + kViewport + 4 * i, viewport[i]);
}

}  // namespace

}  // namespace tb::d3d

TB_GUEST_FUNCTION(Direct3D_CreateDevice) {
  using namespace tb::d3d;
  LogCall("Direct3D_CreateDevice", ctx);
  const uint32_t flags = ctx.r6.u32, params = ctx.r7.u32, out = ctx.r8.u32;
  auto log = rex::GetLogger("gpu");
  if (out != 0) Store32(base, out, 0);
  if (params == 0 || out == 0) {
    log->error("Direct3D device not created: no present parameters or device word given");
    ctx.r3.u64 = kInvalidCall;
    return;
  }
  const uint32_t device = AllocateGuest(base, kDeviceRecordSize, 4096);
  const uint32_t ring = device ? AllocateGuest(base, kVertexRingBytes, 4096) : 0;
  if (device == 0 || ring == 0) {
    if (device) FreeGuest(base, device);
    log->error("Direct3D device not created: out of guest memory for the device record");
    ctx.r3.u64 = kOutOfMemory;
    return;
  }
  const uint32_t width = Load32(base, params + kPresentWidth);
  const uint32_t height = Load32(base, params + kPresentHeight);
  Store32(base, device + kIdBlockAddress, device + kStandInIdBlock);
  Store32(base, device + kVertexRing, ring);
  Store32(base, device + kVertexRingSize, kVertexRingBytes);
  Store32(base, device + kBehaviourFlags, flags);
  Store32(base, device + kPresentParameters, params);
  CopyGuest(base, device + kPresentCopy, params, kPresentCopySize);
  set_initial_state(base, device, width, height);
  FillStateSetterTables(base, device);
  Store32(base, out, device);
  log->info("Direct3D device created: {}x{}, behaviour flags {:#x}", width, height, flags);
  ctx.r3.u64 = 0;
}
