// The device's state-setter tables: game data names render and sampler
// states by identifier, and the game calls the setter found at the
// identifier's slot of the device record.
#include "stand_in_internal.h"

#define TB_D3D_TABLE_RENDER(state, address)                                              \
  TB_GUEST_FUNCTION(D3DTableSet_##state) { tb::D3DDevice_SetRenderState_##state(ctx, base); }
#define TB_D3D_TABLE_SAMPLER(state, address)                                                \
  TB_GUEST_FUNCTION(D3DTableSetSampler_##state) {                                           \
    tb::D3DDevice_SetSamplerState_##state(ctx, base);                                       \
  }
TB_D3D_RENDER_STATES(TB_D3D_TABLE_RENDER)
TB_D3D_SAMPLER_STATES(TB_D3D_TABLE_SAMPLER)
#undef TB_D3D_TABLE_RENDER
#undef TB_D3D_TABLE_SAMPLER

// A slot without a state of its own: the value is dropped, not sent through
// address 0.
TB_GUEST_FUNCTION(D3DTableSet_Unknown) {
  tb::d3d::LogCall("D3DTableSet_Unknown", ctx);
  rex::GetLogger("gpu")->warn("Render state without a setter; value {:#x} ignored", ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DTableSetSampler_Unknown) {
  tb::d3d::LogCall("D3DTableSetSampler_Unknown", ctx);
  rex::GetLogger("gpu")->warn("Sampler {} state without a setter; value {:#x} ignored", ctx.r4.u32,
                              ctx.r5.u32);
}

namespace tb::d3d {

void FillStateSetterTables(uint8_t* base, uint32_t device) {
  for (uint32_t i = 0; i < kRenderStateSlots; ++i)
    Store32(base, device + kRenderStateSetters + 4 * i, slots::D3DTableSet_Unknown.guest_address());
  for (uint32_t i = 0; i < kSamplerStateSlots; ++i)
    Store32(base, device + kSamplerStateSetters + 4 * i,
            slots::D3DTableSetSampler_Unknown.guest_address());
  uint32_t at = device + kRenderStateSetters;
#define TB_D3D_FILL(state, address) \
  Store32(base, at, address);       \
  at += 4;
  TB_D3D_RENDER_STATES(TB_D3D_FILL)
  at = device + kSamplerStateSetters;
  TB_D3D_SAMPLER_STATES(TB_D3D_FILL)
#undef TB_D3D_FILL
}

}  // namespace tb::d3d
