#pragma once
// The render device layer and the console's Direct3D device under it: the
// device word, the screen size and the device viewport.
#include "tb_pch.h"

namespace tb {

// The address of the console Direct3D device; every device call passes it.
inline constexpr uint32_t kRenderDeviceWord = 0x8309342C;

// The device's viewport rectangle in pixels and its depth range.
struct DeviceViewport {
  be<uint32_t> x, y, width, height;
  be<float> min_z, max_z;
};
static_assert(sizeof(DeviceViewport) == 24 && offsetof(DeviceViewport, min_z) == 16);

}  // namespace tb

// (address of the width word, address of the height word) -> the screen's
// size in pixels written to both; no result.
TB_DECLARE_GUEST(GetScreenSize, 0x8238D718)
// (device, viewport record) -> the device's current viewport copied into it.
TB_DECLARE_GUEST(D3DDevice_GetViewport, 0)
// (device, viewport record) -> the device draws into that rectangle.
TB_DECLARE_GUEST(D3DDevice_SetViewport, 0)

// Shaders and vertex declarations of the render passes.
TB_DECLARE_GUEST(CreateRenderPassShaders, 0)
// (red, green, blue, alpha bytes) -> the clear colour.
TB_DECLARE_GUEST(ColourBytesToFloats, 0)
// Sets the current viewport on the device and clears it.
TB_DECLARE_GUEST(ClearViewport, 0)
// (width, height, format, multisample type, parameters) -> surface.
TB_DECLARE_GUEST(D3DDevice_CreateSurface, 0)
// (device): every texture, stream and shader unbound.
TB_DECLARE_GUEST(D3DDevice_UnsetAll, 0)
