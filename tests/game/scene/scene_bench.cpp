/*
 * Wires the guest side of the scene tests to host lambdas: SetUp fills the callback and setter
 * tables with guest addresses, then puts a double behind each of those routines and behind the
 * device entry points. A scene routine under test reaches the doubles through those tables or
 * directly, and they leave their traces in the allocation counter, the list of freed addresses and
 * the call log. Tests then read the log back through Calls and CallNames, which hand out copies in
 * call order.
 */
#include "game/scene/scene_bench.h"

#include <cstring>

namespace tb::test {

void SceneBench::SetUp() {
  GuestBench::SetUp();
  WriteU32(kRenderDeviceWord, kDevice);
  // The image's bit masks, entry k the mask of position k.
  for (uint32_t k = 0; k < 8; ++k) WriteU8(scene::kImageBitMaskTable + k, uint8_t(0x80 >> k));
  // Three groups of four pointers, 16 bytes apart, all lead to the same routines, so a test sees
  // one heap and one counter whichever group is used.
  for (uint32_t g = 0; g < 3; ++g) {
    WriteU32(kCallbacks + 16 * g + 0, slots::TestSceneAllocate.guest_address());
    WriteU32(kCallbacks + 16 * g + 4, slots::TestSceneFill.guest_address());
    WriteU32(kCallbacks + 16 * g + 8, slots::TestSceneCopy.guest_address());
    WriteU32(kCallbacks + 16 * g + 12, slots::TestSceneFree.guest_address());
  }
  Double(slots::TestSceneAllocate, [this](PPCContext& c, uint8_t*) {
    const uint32_t size = c.r3.u32, alignment = c.r4.u32 < 16 ? 16 : c.r4.u32;
    // A refused request answers null before the heap position or the counter moves. With the
    // default limit of 0xFFFFFFFF no 32-bit size is refused.
    if (size > refuse_allocation_above) {
      c.r3.u64 = 0;
      return;
    }
    // Rounds up to the alignment, which must be a power of two for the mask to work: 0x60000014
    // with alignment 16 becomes 0x60000020.
    next_ = (next_ + alignment - 1) & ~(alignment - 1);
    c.r3.u64 = next_;
    // Fresh blocks are not zero, so a missing fill shows.
    for (uint32_t i = 0; i < size; ++i) rex::Store8(base(), next_ + i, 0xCD);
    next_ += size;
    ++allocations_;
  });
  Double(slots::TestSceneFill, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < c.r5.u32; ++i) rex::Store8(b, c.r3.u32 + i, c.r4.u8);
  });
  Double(slots::TestSceneCopy, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < c.r5.u32; ++i) rex::Store8(b, c.r3.u32 + i, rex::Load8(b, c.r4.u32 + i));
  });
  // Freed blocks are only noted, never reused, so their bytes stay readable and a double free
  // shows as two entries.
  Double(slots::TestSceneFree, [this](PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });

  WriteU32(kDevice + scene::kDeviceRenderStateSetters + kRenderStateA, slots::TestRenderState0.guest_address());
  WriteU32(kDevice + scene::kDeviceRenderStateSetters + kRenderStateB, slots::TestRenderState1.guest_address());
  WriteU32(kDevice + scene::kDeviceSamplerStateSetters + kSamplerStateA, slots::TestSamplerState0.guest_address());
  WriteU32(kDevice + scene::kDeviceSamplerStateSetters + kSamplerStateB, slots::TestSamplerState1.guest_address());
  Record("RenderStateA", slots::TestRenderState0);
  Record("RenderStateB", slots::TestRenderState1);
  Record("SamplerStateA", slots::TestSamplerState0);
  Record("SamplerStateB", slots::TestSamplerState1);

  // Record looks for "ShaderConstantFN" in the name to decide whether to capture floats, so
  // renaming these two log entries would lose their data.
  Record("SetVertexShaderConstantFN", slots::D3DDevice_SetVertexShaderConstantFN);
  Record("SetPixelShaderConstantFN", slots::D3DDevice_SetPixelShaderConstantFN);
  Record("SetTexture", slots::D3DDevice_SetTexture);
  Record("SetStreamSource", slots::D3DDevice_SetStreamSource);
  Record("DrawIndexedVertices", slots::D3DDevice_DrawIndexedVertices);
  Record("DrawIndexedTessellatedVertices", slots::D3DDevice_DrawIndexedTessellatedVertices);
  Record("SetIndices", slots::D3DDevice_SetIndices);
  Record("SetVertexDeclaration", slots::D3DDevice_SetVertexDeclaration);
  Record("SetVertexShader", slots::D3DDevice_SetVertexShader);
  Record("SetPixelShader", slots::D3DDevice_SetPixelShader);
  Record("ZEnable", slots::D3DDevice_SetRenderState_ZEnable);
  Record("ZFunc", slots::D3DDevice_SetRenderState_ZFunc);
  Record("ZWriteEnable", slots::D3DDevice_SetRenderState_ZWriteEnable);
  Record("BlendOp", slots::D3DDevice_SetRenderState_BlendOp);
  Record("SrcBlend", slots::D3DDevice_SetRenderState_SrcBlend);
  Record("DestBlend", slots::D3DDevice_SetRenderState_DestBlend);
  Record("AlphaTestEnable", slots::D3DDevice_SetRenderState_AlphaTestEnable);
  Record("ColorWriteEnable", slots::D3DDevice_SetRenderState_ColorWriteEnable);
  Record("MinFilter", slots::D3DDevice_SetSamplerState_MinFilter);
  Record("MagFilter", slots::D3DDevice_SetSamplerState_MagFilter);
  Record("MaxAnisotropy", slots::D3DDevice_SetSamplerState_MaxAnisotropy);
  Record("MipMapLodBias", slots::D3DDevice_SetSamplerState_MipMapLodBias);
  Record("MaxMipLevel", slots::D3DDevice_SetSamplerState_MaxMipLevel);
  // The one double with a nonzero answer; a test can recognise this value where the created
  // declaration is stored or passed on.
  Record("CreateVertexDeclaration", slots::D3DDevice_CreateVertexDeclaration, 0x83300000);
  Record("Release", slots::D3DResource_Release);
  Record("XGRegisterVertexShader", slots::XGRegisterVertexShader);
  Record("XGSetPixelShaderHeader", slots::XGSetPixelShaderHeader);
  Record("FillVertexBufferHeader", slots::FillVertexBufferHeader);
  Record("FillIndexBufferHeader", slots::FillIndexBufferHeader);
  Record("QueryIssue", slots::D3DQuery_Issue);
}

void SceneBench::Record(const char* name, rex::GuestFunctionSlot& slot, uint64_t answer) {
  std::string n = name;
  const bool constants = n.find("ShaderConstantFN") != std::string::npos;
  Double(slot, [this, n, constants, answer](PPCContext& c, uint8_t* b) {
    DeviceCallRecord r{n, {}, {}};
    // Takes r3 to r10 whatever the call's real argument count, so entries past its last argument
    // hold leftovers and should not be compared.
    for (unsigned i = 0; i < 8; ++i) r.r[i] = c.gpr(3 + i).u64;
    // r5 is the source address and r6 the number of four-float vectors: r6 = 2 copies 8 floats.
    // The copy stops at 4096 floats.
    if (constants)
      for (uint32_t i = 0; i < 4 * c.r6.u32 && i < 4096; ++i) r.data.push_back(rex::LoadF32(b, c.r5.u32 + 4 * i));
    calls_.push_back(std::move(r));
    // Set after the registers are saved, so r[0] in the log is still the first argument and not
    // the answer.
    c.r3.u64 = answer;
  });
}

void SceneBench::Put(uint32_t at, const std::vector<uint8_t>& bytes) {
  rex::WriteBytes(base(), at, bytes.data(), bytes.size());
}

Recorded<DeviceCallRecord> SceneBench::Calls(const std::string& name) const {
  std::vector<DeviceCallRecord> out;
  for (const auto& c : calls_)
    if (name.empty() || c.name == name) out.push_back(c);
  return out;
}

std::vector<std::string> SceneBench::CallNames() const {
  std::vector<std::string> out;
  for (const auto& c : calls_) out.push_back(c.name);
  return out;
}

// Stores the 16 floats in array order over 64 bytes, without transposing.
void SceneBench::WriteMatrix(uint32_t at, const float m[16]) {
  for (int i = 0; i < 16; ++i) WriteF32(at + 4 * i, m[i]);
}

std::vector<float> SceneBench::ReadFloats(uint32_t at, uint32_t n) const {
  std::vector<float> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(ReadF32(at + 4 * i));
  return out;
}

}  // namespace tb::test
