#pragma once
// Entry points of the console's Direct3D library that the scene layer calls
// and that console_d3d.h does not declare yet; each moves there once the
// device layer declares it. The first argument is always the device, except
// for the creation and XG helpers.
#include "console_d3d/console_d3d.h"
#include "tb_pch.h"

// (device, first register, data, register count, 64-bit group mask).
TB_DECLARE_GUEST(D3DDevice_SetVertexShaderConstantFN, 0)
TB_DECLARE_GUEST(D3DDevice_SetPixelShaderConstantFN, 0)
// (device, sampler, texture, 64-bit fetch mask).
TB_DECLARE_GUEST(D3DDevice_SetTexture, 0x8218BE00)
// (device, stream, vertex buffer or 0, offset, stride, 64-bit fetch mask).
TB_DECLARE_GUEST(D3DDevice_SetStreamSource, 0x821953D8)
// (device, primitive type, base vertex, start index, index count).
TB_DECLARE_GUEST(D3DDevice_DrawIndexedVertices, 0x8219A6A0)
TB_DECLARE_GUEST(D3DDevice_DrawIndexedTessellatedVertices, 0)
// (device, index buffer).
TB_DECLARE_GUEST(D3DDevice_SetIndices, 0)
// (device, declaration) / (device, vertex shader).
TB_DECLARE_GUEST(D3DDevice_SetVertexDeclaration, 0)
TB_DECLARE_GUEST(D3DDevice_SetVertexShader, 0)
// (device, value) each.
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ZEnable, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ZFunc, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_BlendOp, 0)
TB_DECLARE_GUEST(D3DDevice_SetRenderState_ColorWriteEnable, 0)
// (device, sampler, value) each.
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MaxAnisotropy, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MipMapLodBias, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MaxMipLevel, 0)
// (width, height, depth, levels, usage, format, pool, resource type) -> r3
// the texture or 0.
TB_DECLARE_GUEST(D3DDevice_CreateTexture, 0x8218BAD8)
// (texture, level, locked record, rectangle, flags); the locked record holds
// the pitch at +0 and the bits at +4.
TB_DECLARE_GUEST(D3DTexture_LockRect, 0x8218BAA8)
// (texture, level).
TB_DECLARE_GUEST(D3DTexture_UnlockRect, 0x8218A1B0)
// (destination, width, height, source, pitch, texel bytes): a linear image
// into a tiled surface.
TB_DECLARE_GUEST(XGTileSurface, 0)
// (element list) -> r3 the declaration.
TB_DECLARE_GUEST(D3DDevice_CreateVertexDeclaration, 0x8218E3C8)
// (resource).
TB_DECLARE_GUEST(D3DResource_Release, 0)
// (shader object, data word) each.
TB_DECLARE_GUEST(XGRegisterVertexShader, 0)
TB_DECLARE_GUEST(XGSetPixelShaderHeader, 0)
// (length, usage, pool, base address, header).
TB_DECLARE_GUEST(FillVertexBufferHeader, 0)
// (length, usage, index format, pool, base address, header).
TB_DECLARE_GUEST(FillIndexBufferHeader, 0)
// (query, flags).
TB_DECLARE_GUEST(D3DQuery_Issue, 0)
