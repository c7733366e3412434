// Input: one control byte, then the data. Bit 0 clear: a model resource
// image laid at kImage, loaded through the game's memory callbacks and
// unloaded; every block taken must come back. Bit 0 set: a draw list laid
// at kCommands and run once against a model block whose tables are empty,
// with bit 1 as the query bit of the draw mask and bits 2..7 the pass index.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "../fuzz_guest_memory.h"
#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "image_constants.h"

TB_DECLARE_GUEST(FuzzSceneAllocate, 0x0000D100)
TB_DECLARE_GUEST(FuzzSceneFill, 0x0000D110)
TB_DECLARE_GUEST(FuzzSceneCopy, 0x0000D120)
TB_DECLARE_GUEST(FuzzSceneFree, 0x0000D130)

namespace {

using namespace tb;

constexpr uint32_t kImage = 0x84000000;
constexpr uint32_t kImageMax = 1u << 16;
constexpr uint32_t kCallbacks = 0x83210000;
constexpr uint32_t kBlockWord = 0x83211000;
constexpr uint32_t kDevice = 0x83200000;
constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x64000000;
constexpr uint32_t kAllocationMax = 1u << 20;
constexpr uint32_t kHeader = 0x82E10000, kList = 0x82E10200, kCommands = 0x82E11000;
constexpr uint32_t kBlock = 0x82E14000, kTables = 0x82E15000;
constexpr uint32_t kStackTop = 0x7FF00000;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  uint32_t next = kHeap;
  std::set<uint32_t> live;
};
State* g = nullptr;

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  try {
    return CallGuest(g->ctx, g->base, slot, args);
  } catch (const rex::GuestCallStopped&) {
    // A list may name a routine that is not there; the call stops as the
    // runtime stops any such call.
    return 0;
  }
}

void no_op(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; }

State& state() {
  if (g) return *g;
  g = new State;
  g->base = fuzz::GuestMemoryForRun();
  uint8_t* base = g->base;
  auto str = [&](uint32_t at, const char* s) { rex::WriteBytes(base, at, s, std::strlen(s) + 1); };
  str(tb::kConst918, "model");
  str(scene::kImageSecondSectionName, "verts");
  str(scene::kImageThirdSectionName, "indices");
  str(scene::kImageModelTypeName, "ModelRecord");
  str(scene::kImageDrawWordCallbackName, "drawword");
  for (uint32_t k = 0; k < 8; ++k) Store8(base, scene::kImageBitMaskTable + k, uint8_t(0x80 >> k));
  StoreF32(base, kConstA80, 0.0f);
  StoreF32(base, kConstAD8, 1.0f);
  for (uint32_t grp = 0; grp < 3; ++grp) {
    Store32(base, kCallbacks + 16 * grp, slots::FuzzSceneAllocate.guest_address());
    Store32(base, kCallbacks + 16 * grp + 4, slots::FuzzSceneFill.guest_address());
    Store32(base, kCallbacks + 16 * grp + 8, slots::FuzzSceneCopy.guest_address());
    Store32(base, kCallbacks + 16 * grp + 12, slots::FuzzSceneFree.guest_address());
  }
  Store32(base, kRenderDeviceWord, kDevice);
  for (rex::GuestFunctionSlot* s :
       {&slots::D3DDevice_SetVertexShaderConstantFN, &slots::D3DDevice_SetPixelShaderConstantFN,
        &slots::D3DDevice_SetTexture, &slots::D3DDevice_SetStreamSource, &slots::D3DDevice_DrawIndexedVertices,
        &slots::D3DDevice_DrawIndexedTessellatedVertices, &slots::D3DDevice_SetIndices,
        &slots::D3DDevice_SetVertexDeclaration, &slots::D3DDevice_SetVertexShader, &slots::D3DDevice_SetPixelShader,
        &slots::D3DDevice_SetRenderState_ZEnable, &slots::D3DDevice_SetRenderState_AlphaTestEnable,
        &slots::D3DDevice_SetRenderState_BlendOp, &slots::D3DDevice_SetRenderState_SrcBlend,
        &slots::D3DDevice_SetRenderState_DestBlend, &slots::D3DDevice_SetSamplerState_MinFilter,
        &slots::D3DDevice_SetSamplerState_MagFilter, &slots::D3DDevice_SetSamplerState_MaxAnisotropy,
        &slots::D3DDevice_SetSamplerState_MipMapLodBias, &slots::D3DDevice_SetSamplerState_MaxMipLevel,
        &slots::D3DDevice_CreateVertexDeclaration, &slots::D3DResource_Release, &slots::XGRegisterVertexShader,
        &slots::XGSetPixelShaderHeader, &slots::FillVertexBufferHeader, &slots::FillIndexBufferHeader,
        &slots::D3DQuery_Issue, &slots::InstanceAreaSize, &slots::InitInstanceArea})
    rex::SetDouble(*s, no_op);
  return *g;
}

}  // namespace

TB_GUEST_FUNCTION(FuzzSceneAllocate) {
  const uint32_t size = ctx.r3.u32;
  if (size > kAllocationMax || g->next + size + 16 > kHeapEnd) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t at = (g->next + 15) & ~15u;
  g->next = at + size;
  g->live.insert(at);
  ctx.r3.u64 = at;
}

TB_GUEST_FUNCTION(FuzzSceneFill) {
  if (ctx.r5.u32 > kAllocationMax) std::abort();
  rex::FillBytes(base, ctx.r3.u32, ctx.r4.u8, ctx.r5.u32);
}

TB_GUEST_FUNCTION(FuzzSceneCopy) {
  if (ctx.r5.u32 > kAllocationMax) std::abort();
  for (uint32_t i = 0; i < ctx.r5.u32; ++i) Store8(base, ctx.r3.u32 + i, Load8(base, ctx.r4.u32 + i));
}

TB_GUEST_FUNCTION(FuzzSceneFree) {
  if (g->live.erase(ctx.r3.u32) != 1) std::abort();  // freed twice, or never taken
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > kImageMax) return 0;
  State& s = state();
  uint8_t* base = s.base;
  const uint8_t control = data[0];
  if (!(control & 1)) {
    rex::FillBytes(base, kImage, 0, kImageMax + 0x1000);
    rex::WriteBytes(base, kImage, data + 1, size - 1);
    s.next = kHeap;
    s.live.clear();
    Store32(base, kBlockWord, 0);
    const uint32_t loaded = call(slots::LoadSceneResource, {kImage, kBlockWord, kCallbacks});
    const uint32_t block = Load32(base, kBlockWord);
    if (block != 0) call(slots::UnloadModelData, {kImage, block, kCallbacks});
    if (loaded && !s.live.empty()) std::abort();  // a loaded model gives back every block
    return 0;
  }
  rex::FillBytes(base, kCommands, 0, kImageMax + 0x1000);
  rex::WriteBytes(base, kCommands, data + 1, size - 1);
  rex::FillBytes(base, kHeader, 0, 0x400);
  rex::FillBytes(base, kBlock, 0, 0x100);
  rex::FillBytes(base, kTables, 0, 0x1000);
  Store32(base, kHeader + scene::kHeaderDrawList, kList);
  Store32(base, kList, kCommands);
  Store32(base, kList + 4, kTables);
  Store32(base, kList + 12, kTables + 0x100);
  for (uint32_t off : {0u, 8u, 24u, 36u, 40u, 48u, 52u}) Store32(base, kBlock + off, kTables + 0x200 + 4 * off);
  call(slots::InitDrawContext, {scene::kDrawContext, kDevice});
  Store32(base, scene::kDrawContext + scene::kCtxPaletteBuffer, kTables + 0x800);
  Store32(base, scene::kDrawContext + scene::kCtxPassIndex, control >> 2);
  call(slots::ModelDraw, {scene::kDrawContext, kHeader, (control & 2) ? 0x8000u : 0u, kBlock});
  const uint32_t depth = Load32(base, scene::kDrawContext + scene::kCtxStackDepth);
  if (depth >= scene::kTransformStackDepthLimit) std::abort();
  return 0;
}
