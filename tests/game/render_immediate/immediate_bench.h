/*
 * Gives tests of drawing primitives a guest memory with known constants and two records to inspect
 * after a call. State calls end up in log and vertices in batches, and FirstArguments and Values
 * reduce the log to plain words. SetUp has to finish before the first primitive runs, because it
 * fills the memory and installs both records. Arguments from the ninth on are put on the stack
 * beforehand with WriteStackWord.
 */
#pragma once
// Bench for the immediate primitives: the colour and half constants, a
// device word, the batch recorder, and every state call the primitives make
// logged in order.
#include <string>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "scene/scene.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/immediate_batch_recorder.h"
#include "image_constants.h"

namespace tb::test {

class ImmediateBench : public GuestBench {
 protected:
  static constexpr uint32_t kDevice = 0x83300000;
  // The bench stores nothing at the two player matrix addresses. They serve as recognisable
  // pointers that a test can compare.
  static constexpr uint32_t kPlayerProjection = 0x83310000;
  static constexpr uint32_t kPlayerView = 0x83310100;
  static constexpr uint32_t kState = kImmediateDrawState;
  static constexpr uint32_t kCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // The stack slot of argument position n (9 or more) of the bench's call.
  static constexpr uint32_t StackArgument(unsigned n) { return tb::StackArgumentSlot(kCallStack, n); }

  // Fills the whole 64-bit slot. Guest memory is big-endian, so a 32-bit value ends up in the
  // slot's second word, at offset 4.
  void WriteStackWord(uint32_t n, uint64_t v) { Store64(base(), StackArgument(n), v); }

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kFullTurnRadians, 6.28318548f);
    WriteF32(kImageByteToUnit, 1.0f / 255.0f);
    WriteF32(kConst19C4, 255.0f);
    WriteU32(kRenderDeviceWord, kDevice);
    batches.Install(*this, base());
    // Three of the watched calls need an effect besides their log entry. The store must really
    // write, because the stride is kept at offset 4 of the draw state, and the two player queries
    // must return a matrix address.
    log.Watch(*this,
              {&slots::D3DDevice_SetRenderState_CullMode, &slots::D3DDevice_SetRenderState_SrcBlend,
               &slots::D3DDevice_SetRenderState_DestBlend,
               &slots::D3DDevice_SetRenderState_AlphaBlendEnable,
               &slots::D3DDevice_SetRenderState_AlphaTestEnable,
               &slots::D3DDevice_SetRenderState_ZWriteEnable,
               &slots::D3DDevice_SetRenderState_StencilEnable,
               &slots::D3DDevice_SetRenderState_StencilPass, &slots::UseBuiltinVertexShader,
               &slots::UseBuiltinPixelShader, &slots::SetImmediateWorldMatrix,
               &slots::SetImmediateViewMatrix, &slots::SetImmediateProjectionMatrix,
               &slots::StoreWordAt4, &slots::CurrentPlayerWord4496, &slots::CurrentPlayerWord4476,
               &slots::ApplyFlatDrawStates, &slots::ApplyTextureAndShaders, &slots::BindTexture,
               &slots::DrawFullScreenPass},
              {{"StoreWordAt4", [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + 4, c.r4.u32); }},
               {"CurrentPlayerWord4496", [](PPCContext& c, uint8_t*) { c.r3.u64 = kPlayerProjection; }},
               {"CurrentPlayerWord4476", [](PPCContext& c, uint8_t*) { c.r3.u64 = kPlayerView; }}});
  }

  // The first register argument of every logged call of `name`.
  std::vector<uint32_t> FirstArguments(const std::string& name) const {
    std::vector<uint32_t> out;
    for (const auto& c : log.Calls(name)) out.push_back(static_cast<uint32_t>(c.r[0]));
    return out;
  }
  // The value (second argument) of every logged device state call.
  std::vector<uint32_t> Values(const std::string& name) const {
    // Results keep call order and repeats, and a name that was not called gives an empty list. A
    // call on another device fails the test but does not stop the loop.
    std::vector<uint32_t> out;
    for (const auto& c : log.Calls(name)) {
      EXPECT_EQ(static_cast<uint32_t>(c.r[0]), kDevice) << name;
      out.push_back(static_cast<uint32_t>(c.r[1]));
    }
    return out;
  }

  CallLog log;
  ImmediateBatchRecorder batches;
};

}  // namespace tb::test
