#pragma once
// The host functions that stand in the function table in place of chosen
// functions of the console's Direct3D library. Each runs the library's own
// function (so the guest keeps its device state) and, while the native
// renderer is active, captures what the renderer needs or records GPU work.
#include <cstdint>
#include <functional>

#include "rex/ppc_context.h"
#include "render_models/render_models.h"
#include "tb_native_gpu/draw_args.h"

namespace tb::native {

inline constexpr uint32_t kSetTexture = 0x8218BE00;
inline constexpr uint32_t kXGSetPixelShaderHeader = 0x8218DE00;
inline constexpr uint32_t kXGRegisterVertexShader = 0x8218DFF8;
inline constexpr uint32_t kCreatePixelShader = 0x8218F820;
inline constexpr uint32_t kCreateVertexShader = 0x8218F930;
inline constexpr uint32_t kSetStreamSource = 0x821953D8;
inline constexpr uint32_t kSetGammaRamp = 0x821955C8;
inline constexpr uint32_t kSetRenderTarget = 0x82195C00;
inline constexpr uint32_t kSetDepthStencilSurface = 0x82195F68;
inline constexpr uint32_t kClear = 0x821974B8;
inline constexpr uint32_t kBeginVertices = 0x82199DC0;
inline constexpr uint32_t kEndVertices = 0x8219A260;
inline constexpr uint32_t kDrawVerticesUP = 0x8219A270;
inline constexpr uint32_t kDrawVertices = 0x8219A2B8;
inline constexpr uint32_t kDrawIndexedVertices = 0x8219A6A0;
inline constexpr uint32_t kSwap = 0x821996F8;
// Not the library's: the game's graphics-mode step, and the byte it stores.
inline constexpr uint32_t kWarmModeFlip = 0x82099708;
inline constexpr uint32_t kGraphicsModeByte = tb::kGraphicsMode;

// The device word that holds the guest index buffer.
inline constexpr uint32_t kDeviceIndexBufferWord = 12428;

// The draw path; until it is built the default opens the frame and binds
// the target, and counts the draw as skipped.
using NativeDrawFn = std::function<void(const NativeDrawArgs&)>;
void SetNativeDraw(NativeDrawFn draw);
void NativeDraw(const NativeDrawArgs& args);

// In place of the game's mode step (kWarmModeFlip): runs it, then flips the
// mode byte while hidden warm-up frames are drawn.
void WarmModeFlip(rex::PPCContext& ctx, uint8_t* base);

// Replacement host functions, by guest address (null for an unknown one).
rex::PPCFunc* ReplacementFor(uint32_t guest_address);
// How many replacements found a declared guest function to stand in for.
uint32_t InstalledReplacementCount();

namespace testing {
// Runs in place of the library's function of every replacement.
void SetOriginal(std::function<void(uint32_t guest_address, rex::PPCContext&, uint8_t*)> original);
}  // namespace testing

}  // namespace tb::native
