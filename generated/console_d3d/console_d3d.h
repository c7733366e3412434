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
// (device, value): render states that the library sets inline.
TB_DECLARE_GUEST(D3DDevice_SetRenderState_CullMode, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_SrcBlend, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_DestBlend, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_AlphaBlendEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_AlphaTestEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ZWriteEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_StencilEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_StencilPass, 0)
// (device, value).
TB_DECLARE_GUEST(D3DDevice_SetRenderState_StencilRef, 0)
// (device, rectangle count, rectangles, flags, colour, f1 depth, stencil, 0).
TB_DECLARE_GUEST(D3DDevice_Clear, 0x821974B8)
// (device, value) each.
TB_DECLARE_GUEST(D3DDevice_SetRenderState_DepthBias, 0)
// (device, sampler, filter).
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MagFilter, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MinFilter, 0)
// (device, shader object or 0).
TB_DECLARE_GUEST(D3DDevice_SetPixelShader, 0x8218DE38)
// (source, length, defines, include handler, entry name, profile, flags,
// address of the code buffer word, address of the error buffer word,
// address of the constant table word or 0) -> status.
TB_DECLARE_GUEST(D3DXCompileShader, 0)
// (width, height, levels, usage, format, pool, base offset, mip offset,
// pitch, header, address of size word or 0, address of size word or 0).
TB_DECLARE_GUEST(SetTextureHeader, 0)
// (header, base address, mip address): both moved onto new memory.
TB_DECLARE_GUEST(OffsetTextureHeaderBase, 0)
