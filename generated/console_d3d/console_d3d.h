#pragma once
// Entry points of the console's Direct3D library inside the image that the
// game's frame code calls. The first argument is always the device (the
// word at kRenderDeviceWord). The native renderer stands in for some of them
// at their addresses; the ones without an address are inlined by the
// library and reached here as calls of their own.
#include "tb_pch.h"

// (device, flags, source rectangle, destination texture, destination point,
// level, slice, clear colour (four floats) or 0, f1 clear depth, stencil,
// parameters).
TB_DECLARE_GUEST(D3DDevice_Resolve, 0x82197C48)
// (device, index, surface).
TB_DECLARE_GUEST(D3DDevice_SetRenderTarget, 0x82195C00)
// The library's thunk that the game calls; it ends in D3DDevice_SetRenderTarget.
TB_DECLARE_GUEST(D3DDevice_SetRenderTargetThunk, 0x82196240)
// (device, surface or 0).
TB_DECLARE_GUEST(D3DDevice_SetDepthStencilSurface, 0x82195F68)
// (device, front-buffer texture, parameters).
TB_DECLARE_GUEST(D3DDevice_Swap, 0x821996F8)
// (device) -> the current depth-stencil surface.
TB_DECLARE_GUEST(D3DDevice_GetDepthStencilSurface, 0)
// (device, value).
TB_DECLARE_GUEST(D3DDevice_SetRenderState_HalfPixelOffset, 0)
// (device).
TB_DECLARE_GUEST(D3DDevice_SynchronizeToPresentationInterval, 0)
// (device, register, address of four floats, 1): the register's shadow
// filled and its group marked pending for the next draw.
TB_DECLARE_GUEST(D3DDevice_SetPixelShaderConstantF, 0)
// (device, sampler, address mode).
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_AddressU, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_AddressV, 0)
