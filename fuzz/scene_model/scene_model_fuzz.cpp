// Input: one control byte, then the data. Bit 0 clear: a model resource
// image laid at kImage, loaded through the game's memory callbacks and
// unloaded; every block taken must come back. Bit 0 set: a draw list laid
// at kCommands and run once against a model block whose tables are filled
// (fill_tables: bit sets, materials with a pass, stream, index and query
// objects, texture records, joints, sampler blocks, device setters), with
// bit 1 as the query bit of the draw mask and bits 2..7 the pass index.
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
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::D3DDevice_SetVertexShaderConstantFN,
                                                      &slots::D3DDevice_SetPixelShaderConstantFN,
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


// The tables a loaded model and its draw context point at, refilled for
// every input (commands write into some of them). Indexes 0..3 of each
// table name a record; index 3 of the material, stream and index tables is
// empty, as in a model that leaves a slot unused.
void fill_tables(uint8_t* base) {
  constexpr uint32_t t = kTables;
  constexpr uint32_t kEnabled = t, kSpare = t + 0x10, kMaterials = t + 0x40, kStreams = t + 0x50;
  constexpr uint32_t kIndexes = t + 0x60, kQueries = t + 0x80, kTextureTable = t + 0xE0;
  constexpr uint32_t kTextureRecords = t + 0x100, kFrames = t + 0x1F0, kDynamic = t + 0x200;
  constexpr uint32_t kSamplerTable = t + 0x220, kSamplerRecords = t + 0x240, kSamplerEntries = t + 0x280;
  constexpr uint32_t kJoints = t + 0x400, kBones = t + 0x600, kPalette = t + 0x800;
  constexpr uint32_t kInstance = t + 0xA00, kMaterialRecords = t + 0xB00, kPasses = t + 0xB80;
  constexpr uint32_t kShaders = t + 0xBB0, kStages = t + 0xBE0, kConstants = t + 0xC00, kStageEntries = t + 0xC40;
  constexpr uint32_t kStreamRecords = t + 0xD00, kIndexRecords = t + 0xDA0;
  rex::FillBytes(base, t, 0, 0x1000);
  for (uint32_t k = 0; k < 16; ++k) Store8(base, kEnabled + k, uint8_t(0xA5 ^ k)), Store8(base, kSpare + k, uint8_t(0x5A ^ k));
  for (uint32_t i = 0; i < 3; ++i) {
    // Materials: a pass whose shader blends by mode i, with constants and
    // texture stages on records of the texture table.
    const uint32_t m = kMaterialRecords + 0x28 * i, pass = kPasses + 16 * i, shader = kShaders + 16 * i;
    Store32(base, kMaterials + 4 * i, m);
    Store32(base, m + 36, pass);
    Store32(base, pass, shader), Store32(base, pass + 4, kStages + 8 * i);
    Store32(base, shader, i), Store32(base, shader + 12, 0x9150 + i);
    Store32(base, kStages + 8 * i, kConstants), Store32(base, kStages + 8 * i + 4, kStageEntries);
    Store16(base, kStages + 8 * i + 8, uint16_t(i)), Store16(base, kStages + 8 * i + 10, uint16_t(i + 1));
    for (uint32_t k = 0; k < 4; ++k) StoreF32(base, kConstants + 20 * i + 4 * k, 0.25f * float(k + 1));
    Store32(base, kConstants + 20 * i + 16, i == 2 ? 300 : 2 + i);  // one register past the device's
    Store32(base, kStageEntries + 36 * i, i == 2 ? 0xFFFF : i);
    // Stream and index objects, and a ready query.
    Store32(base, kStreams + 4 * i, kStreamRecords + 48 * i);
    Store32(base, kStreamRecords + 48 * i + scene::kStreamObjectBuffer, 0x5B00 + i);
    Store32(base, kStreamRecords + 48 * i + scene::kStreamObjectStride, 12 + 4 * i);
    Store32(base, kIndexes + 4 * i, kIndexRecords + 52 * i);
    Store32(base, kIndexRecords + 52 * i + scene::kIndexObjectBuffer, 0x1B00 + i);
    Store32(base, kIndexRecords + 52 * i + scene::kIndexObjectCount, 3 + 3 * i);
    Store32(base, kIndexRecords + 52 * i + scene::kIndexObjectPrimitive, 4 + i);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    Store32(base, kQueries + scene::kQueryRecordSize * i, 0x5150 + i);
    Store32(base, kQueries + scene::kQueryRecordSize * i + 4, i == 3 ? scene::kQueryBegun : scene::kQueryReady);
    // Texture records: plain, frames, none, plain without a texture.
    const uint32_t r = kTextureRecords + 0x38 * i;
    Store32(base, kTextureTable + 4 * i, r);
    const uint32_t kinds[4] = {0, scene::kTextureKindFrames, scene::kTextureKindNone, 0};
    Store32(base, r + scene::kTextureKind, kinds[i]);
    Store32(base, r + scene::kTextureObject, i == 1 ? kFrames : i == 3 ? 0 : 0x7E10 + i);
    Store32(base, kFrames + 4 * i, 0x7F10 + i);
    Store32(base, kDynamic + 4 * i, 0x7D10 + i);
    // Sampler blocks of 2 entries (3 for the last), states by identifier.
    Store32(base, kSamplerTable + 4 * i, kSamplerRecords + 8 * i);
    Store32(base, kSamplerRecords + 8 * i, kSamplerEntries + 0x48 * i);
    Store32(base, kSamplerRecords + 8 * i + 4, i == 3 ? 9 : 2);
    for (uint32_t k = 0; k < 9; ++k) {
      Store32(base, kSamplerEntries + 0x48 * i + 8 * k, 4 * k);
      Store32(base, kSamplerEntries + 0x48 * i + 8 * k + 4, i + k);
    }
  }
  // Joints and bone matrices: identity bones, pivots off the origin.
  for (uint32_t j = 0; j < 8; ++j) {
    for (uint32_t k = 0; k < 4; ++k) StoreF32(base, kBones + 64 * j + 20 * k, 1.0f);
    StoreF32(base, kJoints + scene::kJointRecordSize * j + scene::kJointPivot, float(j));
  }
  // The device's own state setters, answered by a stand-in.
  for (uint32_t id = 0; id < 0x100; id += 4) {
    Store32(base, kDevice + scene::kDeviceRenderStateSetters + id, slots::D3DDevice_SetRenderState_ZEnable.guest_address());
    Store32(base, kDevice + scene::kDeviceSamplerStateSetters + id, slots::D3DDevice_SetSamplerState_MinFilter.guest_address());
  }
  Store32(base, kBlock + 8, kEnabled);
  Store32(base, kBlock + 24, kSpare);
  Store32(base, kBlock + 36, kBones);
  Store32(base, kBlock + 40, kMaterials);
  Store32(base, kBlock + 48, kStreams);
  Store32(base, kBlock + 52, kIndexes);
  Store32(base, kBlock + 56, kQueries);
  Store32(base, kList + 4, kSamplerTable);
  Store32(base, kList + 12, kInstance);
  for (uint32_t k = 0; k < 64; ++k) StoreF32(base, kInstance + 4 * k, float(k));
  const uint32_t c = scene::kDrawContext;
  Store32(base, c + scene::kCtxEnabledSet, kEnabled);
  Store32(base, c + scene::kCtxSpareSet, kSpare);
  Store32(base, c + scene::kCtxTextureRecords, kTextureTable);
  Store32(base, c + scene::kCtxDynamicTextures, kDynamic);
  Store32(base, c + scene::kCtxJoints, kJoints);
  Store32(base, c + scene::kCtxJointCount, 8);
  Store32(base, c + scene::kCtxBoneMatrices, kBones);
  Store32(base, c + scene::kCtxPaletteBuffer, kPalette);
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
  Store32(base, kHeader + scene::kHeaderDrawList, kList);
  Store32(base, kHeader + scene::kHeaderWvpRegister, 8);
  Store32(base, kList, kCommands);
  call(slots::InitDrawContext, {scene::kDrawContext, kDevice});
  fill_tables(base);
  Store32(base, scene::kDrawContext + scene::kCtxPassIndex, control >> 2);
  call(slots::ModelDraw, {scene::kDrawContext, kHeader, (control & 2) ? 0x8000u : 0u, kBlock});
  const uint32_t depth = Load32(base, scene::kDrawContext + scene::kCtxStackDepth);
  if (depth >= scene::kTransformStackDepthLimit) std::abort();
  return 0;
}
