#pragma once
// Finding the host shader for a guest shader object: its blob (container
// header and microcode) from guest memory, keyed by FNV-1a-64, loaded from
// the shader cache or translated on demand. Cached files are checked before
// they reach the driver: a checksum stored beside the file and, for SPIR-V,
// the SPIR-V validator.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

inline constexpr uint32_t kVertexShaderConstantBytes = 4096;
inline constexpr uint32_t kPixelShaderConstantBytes = 3584;

uint64_t Fnv1a64(std::span<const uint8_t> bytes);

bool CheckShaderContainer(const uint8_t* base, uint32_t container, uint32_t microcode, std::vector<uint8_t>& out);
// Whether a gathered blob (container header, then microcode) has any code:
// a microcode of zeros only runs nothing and exports nothing.
bool HasShaderCode(std::span<const uint8_t> blob);
// kind: 0 pixel, 1 vertex.
bool GatherShaderBlob(const NativeRendererState& s, const uint8_t* base, uint32_t object, uint8_t kind,
                      std::vector<uint8_t>& out);

// None: skip the draw.
rex::render::Shader* HostShader(NativeRendererState& s, const uint8_t* base, uint32_t object, uint32_t kind);

// The checksum companion of a cache file: its name with ".xxh3" added,
// holding the XXH3-64 of the file's bytes as 16 upper-case hexadecimal digits.
std::filesystem::path ShaderChecksumPath(const std::filesystem::path& shader_file);
std::string ShaderChecksumText(std::span<const uint8_t> bytes);
// Writes the companion for a shader file the cache has just written.
bool WriteShaderChecksum(const std::filesystem::path& shader_file, std::span<const uint8_t> bytes);
// kSound: the companion matches and, for SPIR-V, the code validates;
// kUnverified: there is no companion; kRefused otherwise.
enum class ShaderFileCheck { kSound, kUnverified, kRefused };
ShaderFileCheck CheckCachedShader(const std::filesystem::path& shader_file, std::span<const uint8_t> bytes, bool spirv);

}  // namespace tb::native
