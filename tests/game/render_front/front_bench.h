/*
 * Runs front-end drawing code on guest memory and lets a test read back the vertices it writes and
 * the device calls it makes. SetUp prepares the device word, the float constants and the write
 * pointer. WatchDevice is a separate step, to be called before the code under test, and its
 * doubles append name and value strings to one shared log, so the order of calls can be compared
 * as well as their arguments.
 */
#pragma once
// A bench for the front end's immediate drawing: a device object, the image
// constants it reads, an open batch's write area and doubles of the device
// layer's batch and matrix routines.
#include <array>
#include <string>
#include <vector>

#include "core_matrix4/matrix4.h"
#include "core_matrix4/startup_2d.h"
#include "core_view/view.h"
#include "game_pools/pools.h"
#include "render_front/render_front.h"
#include "render_immediate/front_immediate.h"
#include "rex/thread.h"
#include "scene/scene.h"
#include "support/guest_bench.h"
#include "render_immediate/render_immediate.h"

namespace tb::test {

class FrontBench : public GuestBench {
 protected:
  static constexpr uint32_t kDevice = 0x60000000;
  static constexpr uint32_t kWriteArea = 0x61000000;
  static constexpr uint32_t kCamera = 0x62000000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kRenderDeviceWord, kDevice);
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x82000BF4, 2.0f);
    WriteF32(0x820019B4, 0.0f);
    WriteF32(0x820019B8, -0.5f);
    WriteF32(0x820019C4, 255.0f);
    // The first word of the draw state is the address of the next vertex. Emitters advance it, so
    // a test that wants to reuse the area has to store kWriteArea here again.
    WriteU32(tb::kImmediateDrawState, kWriteArea);
  }

  // Records every device-layer call that the presets and quads make, with
  // the value that matters to the test.
  void WatchDevice() {
    // Builds a double that logs one argument register. The name is kept as a pointer, so it must
    // outlive the bench, as string literals do.
    auto state = [this](const char* name, unsigned reg) {
      return [this, name, reg](PPCContext& ctx, uint8_t*) {
        log.push_back(std::string(name) + "=" + std::to_string(ctx.gpr(reg).u32));
      };
    };
    Double(slots::D3DDevice_SetRenderState_CullMode, state("cull", 4));
    Double(slots::D3DDevice_SetRenderState_SrcBlend, state("src", 4));
    Double(slots::D3DDevice_SetRenderState_DestBlend, state("dest", 4));
    Double(slots::D3DDevice_SetRenderState_AlphaBlendEnable, state("blend", 4));
    Double(slots::D3DDevice_SetRenderState_AlphaTestEnable, state("atest", 4));
    Double(slots::D3DDevice_SetRenderState_ZWriteEnable, state("zwrite", 4));
    Double(slots::D3DDevice_SetRenderState_DepthBias, state("bias", 4));
    // The sampler setters take the sampler index in r4, which moves the value to r5.
    Double(slots::D3DDevice_SetSamplerState_MagFilter, state("mag", 5));
    Double(slots::D3DDevice_SetSamplerState_MinFilter, state("min", 5));
    Double(slots::D3DDevice_SetPixelShader, state("ps", 4));
    Double(slots::UseBuiltinVertexShader, state("vs#", 3));
    Double(slots::UseBuiltinPixelShader, state("ps#", 3));
    Double(slots::BindTexture, [this](PPCContext& ctx, uint8_t*) {
      log.push_back("tex=" + std::to_string(ctx.r3.u32));
      log.push_back("stage=" + std::to_string(ctx.r4.u32));
    });
    Double(slots::SetImmediateWorldMatrix, state("world", 3));
    Double(slots::SetImmediateViewMatrix, state("view", 3));
    Double(slots::SetImmediateProjectionMatrix, state("proj", 3));
    // Besides logging, this double makes the store, so a later read of the word at +4 finds the
    // stride.
    Double(slots::StoreWordAt4, [this](PPCContext& ctx, uint8_t* b) {
      Store32(b, ctx.r3.u32 + 4, ctx.r4.u32);
      log.push_back("stride=" + std::to_string(ctx.r4.u32));
    });
    Double(slots::ImmediateBatchBegin, [this](PPCContext& ctx, uint8_t*) {
      // Logs the primitive type and the count, so two triangles of type 4 read as begin=4,2.
      log.push_back("begin=" + std::to_string(ctx.r4.u32) + "," + std::to_string(ctx.r5.u32));
    });
    Double(slots::ImmediateBatchEnd, [this](PPCContext&, uint8_t*) { log.push_back("end"); });
    camera_ = &Double(slots::CurrentPlayerWord4496,
                      [](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = kCamera; });
  }

  // Needs WatchDevice first, because camera_ is null until then.
  size_t CameraCalls() const { return camera_->count(); }

  std::vector<float> ReadFloats(uint32_t a, unsigned n) const {
    std::vector<float> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(ReadF32(a + 4 * i));
    return v;
  }
  // The high half lies at the lower address: 0x1122334455667788 has 0x11223344 at a and 0x55667788
  // at a + 4.
  uint64_t ReadU64(uint32_t a) const { return uint64_t{ReadU32(a)} << 32 | ReadU32(a + 4); }
  void WriteU64(uint32_t a, uint64_t v) {
    WriteU32(a, static_cast<uint32_t>(v >> 32));
    WriteU32(a + 4, static_cast<uint32_t>(v));
  }

  std::vector<std::string> log;

 private:
  CallRecorder* camera_ = nullptr;
};


}  // namespace tb::test
