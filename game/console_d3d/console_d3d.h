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
// (device, value): stencil compare function, write mask, two-sided mode.
TB_DECLARE_GUEST(D3DDevice_SetRenderState_StencilFunc, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_StencilMask, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_TwoSidedStencilMode, 0)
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
// The console graphics library's texture headers (data at offsets, later
// moved onto memory): (width, height, levels, usage, format, pool, base
// offset, mip offset, pitch, header, address of the base size word or 0,
// address of the mip size word or 0).
TB_DECLARE_GUEST(SetTextureHeader, 0x822528D8)
// (edge, levels, usage, format, pool, base offset, mip offset, header,
// address of the size word or 0, 0).
TB_DECLARE_GUEST(SetCubeTextureHeader, 0x82252948)
// (width, height, depth, levels, usage, format, pool, base offset, mip
// offset, header, address of the size word or 0, 0).
TB_DECLARE_GUEST(SetVolumeTextureHeader, 0x82252A20)
// (width, height, slices, levels, usage, format, pool, base offset, mip
// offset, 0, header, address of the size word or 0, 0).
TB_DECLARE_GUEST(SetArrayTextureHeader, 0x822529C0)
// (header, base address, mip address): both moved onto new memory.
TB_DECLARE_GUEST(OffsetTextureHeaderBase, 0)

// --- the rest of the library's entry points (the stand-in in consolelib/d3d) ---
// (adapter, device type, focus window, behaviour flags, present parameters,
// address of the device word) -> 0, or a failure status with the word 0.
TB_DECLARE_GUEST(Direct3D_CreateDevice, 0)
// (device, value).
TB_DECLARE_GUEST(D3DDevice_SetRenderState_AlphaRef, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_AlphaFunc, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ZEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ZFunc, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_FillMode, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_SlopeScaleDepthBias, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ViewportEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ColorWriteEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_BlendOp, 0)
// (device, sampler, value).
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MipFilter, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MaxAnisotropy, 0)
// (function) -> shader object; (element list) -> declaration object; 0 on failure.
TB_DECLARE_GUEST(D3DDevice_CreateVertexShader, 0x8218F930)
TB_DECLARE_GUEST(D3DDevice_CreateVertexDeclaration, 0x8218E3C8)
TB_DECLARE_GUEST(D3DDevice_CreatePixelShader, 0x8218F820)
// (device, object or 0).
TB_DECLARE_GUEST(D3DDevice_SetVertexShader, 0)
TB_DECLARE_GUEST(D3DDevice_SetVertexDeclaration, 0)
// (device, first register, data, register count, 64-bit group mask).
TB_DECLARE_GUEST(D3DDevice_SetVertexShaderConstantFN, 0)
TB_DECLARE_GUEST(D3DDevice_SetPixelShaderConstantFN, 0)
// (device, first register, data, register count): the groups found here.
TB_DECLARE_GUEST(D3DDevice_SetVertexShaderConstantF, 0)
// (device, first boolean, data words, count).
TB_DECLARE_GUEST(D3DDevice_SetPixelShaderConstantB, 0)
// (device, bank (0 vertex, 1 pixel), first register, count) -> the address
// the registers' floats are stored at, or 0.
TB_DECLARE_GUEST(D3DCommandPacketWriter, 0)
// (width, height, depth, levels, usage, format, pool, resource type) -> texture or 0.
TB_DECLARE_GUEST(D3DDevice_CreateTexture, 0x8218BAD8)
// (length, usage, pool) -> buffer or 0; (length, usage, format, pool) -> buffer or 0.
TB_DECLARE_GUEST(D3DDevice_CreateVertexBuffer, 0)
TB_DECLARE_GUEST(D3DDevice_CreateIndexBuffer, 0)
// (resource) -> the references left.
TB_DECLARE_GUEST(D3DResource_Release, 0)
// (resource): waits until the GPU no longer reads it.
TB_DECLARE_GUEST(D3DResource_BlockUntilNotBusy, 0)
// (texture, level, locked record out (pitch, bits), rectangle or 0, flags).
TB_DECLARE_GUEST(D3DTexture_LockRect, 0x8218BAA8)
// (texture, face, level, locked record out, rectangle or 0, flags).
TB_DECLARE_GUEST(D3DCubeTexture_LockRect, 0x8218BAC8)
// (texture, level).
TB_DECLARE_GUEST(D3DTexture_UnlockRect, 0x8218A1B0)
// (buffer, offset, size, flags) -> the data address; (buffer).
TB_DECLARE_GUEST(D3DVertexBuffer_Lock, 0)
TB_DECLARE_GUEST(D3DVertexBuffer_Unlock, 0)
TB_DECLARE_GUEST(D3DIndexBuffer_Lock, 0)
TB_DECLARE_GUEST(D3DIndexBuffer_Unlock, 0)
// (texture) -> its level count.
TB_DECLARE_GUEST(D3DBaseTexture_GetLevelCount, 0)
// (device, primitive, vertex count, stride) -> the address for the vertices, or 0.
TB_DECLARE_GUEST(D3DDevice_BeginVertices, 0x82199DC0)
// (device).
TB_DECLARE_GUEST(D3DDevice_EndVertices, 0x8219A260)
// (device, address of the used word, address of the free word).
TB_DECLARE_GUEST(D3DDevice_QueryBufferSpace, 0)
// (device, primitive, vertex count, data, stride).
TB_DECLARE_GUEST(D3DDevice_DrawVerticesUP, 0x8219A270)
// (device, primitive, start vertex, vertex count).
TB_DECLARE_GUEST(D3DDevice_DrawVertices, 0x8219A2B8)
// (device, primitive, base vertex, start index, index count).
TB_DECLARE_GUEST(D3DDevice_DrawIndexedVertices, 0x8219A6A0)
// (device, stream, vertex buffer, offset, stride).
TB_DECLARE_GUEST(D3DDevice_SetStreamSource, 0x821953D8)
// (device, index buffer or 0).
TB_DECLARE_GUEST(D3DDevice_SetIndices, 0)
// (device, sampler, texture or 0, pending mask).
TB_DECLARE_GUEST(D3DDevice_SetTexture, 0x8218BE00)
// (device, ramp flags, ramp of 768 u16).
TB_DECLARE_GUEST(D3DDevice_SetGammaRamp, 0x821955C8)
// (device, viewport record) -> the device's current viewport copied into it.
TB_DECLARE_GUEST(D3DDevice_GetViewport, 0)
// (device, viewport record) -> the device draws into that rectangle.
TB_DECLARE_GUEST(D3DDevice_SetViewport, 0)
// (width, height, format, multisample type, parameters (base, hierarchical
// depth base, colour exponent bias) or 0) -> surface or 0.
TB_DECLARE_GUEST(D3DDevice_CreateSurface, 0)
// (device): every texture, stream and shader unbound.
TB_DECLARE_GUEST(D3DDevice_UnsetAll, 0)
// (device, flags, tile count, tile rectangles, clear colour (four floats),
// f1 clear depth, stencil): predicated tiling of the frame begins.
TB_DECLARE_GUEST(D3DDevice_BeginTiling, 0)
// (device, flags, resolve rectangles or 0, destination texture, clear colour,
// f1 clear depth, stencil, parameters or 0).
TB_DECLARE_GUEST(D3DDevice_EndTiling, 0)
// (device, flags); (device).
TB_DECLARE_GUEST(D3DDevice_BeginZPass, 0)
TB_DECLARE_GUEST(D3DDevice_EndZPass, 0)
// (device): the device's own present.
TB_DECLARE_GUEST(D3DDevice_Present, 0)

// Library routines the scene layer and the start-up call; the stand-in
// answers them (textures are linear there, so tiling is a copy by rows).
// (device, primitive type, base vertex, start index, index count).
TB_DECLARE_GUEST(D3DDevice_DrawIndexedTessellatedVertices, 0)
// (device, sampler, value) each; the bias is a float's bits.
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MipMapLodBias, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MaxMipLevel, 0)
// (destination, width, height, source, pitch, texel bytes): a linear image
// into a tiled surface.
TB_DECLARE_GUEST(XGTileSurface, 0)
// (destination bits, width in blocks, height in blocks, destination point or
// 0, source, source pitch, source rectangle or 0, texel bytes).
TB_DECLARE_GUEST(SurfaceTilingCopy, 0)
// (shader object, microcode) each.
TB_DECLARE_GUEST(XGSetPixelShaderHeader, 0x8218DE00)
TB_DECLARE_GUEST(XGRegisterVertexShader, 0x8218DFF8)
// (length, usage, pool, base address, header).
TB_DECLARE_GUEST(FillVertexBufferHeader, 0)
// (length, usage, index format, pool, base address, header).
TB_DECLARE_GUEST(FillIndexBufferHeader, 0)
// (query, flags).
TB_DECLARE_GUEST(D3DQuery_Issue, 0)
