#pragma once
// The probe's name table: entry i names call counter i.
#include <cstddef>
#include <cstdint>

namespace tb::probe {

inline constexpr size_t kD3dEntryCount = 314;

struct D3dName {
  uint32_t address;  // 0 where only the name is known
  const char* name;
};
extern const D3dName kD3dNames[kD3dEntryCount];

// Entries with hooks of their own.
inline constexpr size_t kSetTexture = 7;
inline constexpr size_t kSetPixelShaderHeader = 14;
inline constexpr size_t kSetPixelShader = 15;
inline constexpr size_t kRegisterVertexShader = 16;
inline constexpr size_t kSetVertexShader = 17;
inline constexpr size_t kCreatePixelShader = 20;
inline constexpr size_t kCreateVertexShader = 21;
inline constexpr size_t kSetRenderTarget = 255;
inline constexpr size_t kSetDepthStencilSurface = 256;
inline constexpr size_t kResolve = 261;
inline constexpr size_t kSwap = 267;
inline constexpr size_t kBeginVertices = 269;
inline constexpr size_t kDrawVertices = 272;
inline constexpr size_t kDrawIndexedVertices = 273;
inline constexpr size_t kDrawIndexedTessellatedVertices = 274;
inline constexpr size_t kQueryIssue = 296;
inline constexpr size_t kBeginTiling = 308;
inline constexpr size_t kCompileShader = 312;

}  // namespace tb::probe
