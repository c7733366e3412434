#pragma once
// Lazy creation of everything the renderer records GPU work with, on the
// first recording call after the game window exists: the device and queue,
// the route frames take to the screen, the slots' lists, the draws' tables,
// the upload memory, the scene's targets, the texture cache and the watchdog.
#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

// True when the device exists or was just made; false while the game window
// does not exist yet (the next call tries again) or after a failed creation
// (which switches the program to the classic renderer and restarts it).
bool EnsureDevice(NativeRendererState& s);

// (Re)creates the scene colour and depth textures and the scene framebuffer.
void CreateSceneTargets(NativeRendererState& s);
void CreateSwapChainFramebuffers(NativeRendererState& s);

}  // namespace tb::native
