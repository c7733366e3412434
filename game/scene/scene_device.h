#pragma once
// Entry points of the console's Direct3D library that the scene layer calls
// and that console_d3d.h does not declare; each moves there once the device
// layer takes it over. The first argument is the device where there is one.
#include "console_d3d/console_d3d.h"
#include "tb_pch.h"

// (device, primitive type, base vertex, start index, index count).
TB_DECLARE_GUEST(D3DDevice_DrawIndexedTessellatedVertices, 0)
// (device, sampler, value) each.
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MipMapLodBias, 0)
TB_DECLARE_GUEST(D3DDevice_SetSamplerState_MaxMipLevel, 0)
// (destination, width, height, source, pitch, texel bytes): a linear image
// into a tiled surface.
TB_DECLARE_GUEST(XGTileSurface, 0)
// (shader object, data word) each.
TB_DECLARE_GUEST(XGRegisterVertexShader, 0)
TB_DECLARE_GUEST(XGSetPixelShaderHeader, 0)
// (length, usage, pool, base address, header).
TB_DECLARE_GUEST(FillVertexBufferHeader, 0)
// (length, usage, index format, pool, base address, header).
TB_DECLARE_GUEST(FillIndexBufferHeader, 0)
// (query, flags).
TB_DECLARE_GUEST(D3DQuery_Issue, 0)
