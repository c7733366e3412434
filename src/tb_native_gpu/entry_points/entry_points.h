#pragma once
// The host functions that stand in the function table in place of chosen
// functions of the console's Direct3D library. Each runs the library's own
// function (so the guest keeps its device state) and, while the native
// renderer is active, captures what the renderer needs or records GPU work.
#include <cstdint>
#include <functional>

#include "render_models/render_models.h"
#include "rex/ppc_context.h"
#include "tb_native_gpu/draw/draw_args.h"

namespace tb::native {

// The game's graphics-mode step (OptionBit19ForStage) stores this byte.
inline constexpr uint32_t kGraphicsModeByte = tb::kGraphicsMode;

// The draw path; until it is built the default opens the frame and binds
// the target, and counts the draw as skipped.
using NativeDrawFn = std::function<void(const NativeDrawArgs&)>;
void SetNativeDraw(NativeDrawFn draw);
void NativeDraw(const NativeDrawArgs& args);

// In place of the game's mode step (OptionBit19ForStage): runs it, then flips the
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
