#pragma once
// Converted textures written as BMP files for texture debugging.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tb::native_gpu {

// A 32-bit top-down BMP of RGBA pixels (stored as B, G, R, A).
std::vector<uint8_t> EncodeBmp(uint32_t width, uint32_t height, const uint8_t* pixels,
                               uint32_t row_pitch);

// Writes "<program folder>/native_textures/NNNNNNNN_fF_WxH.bmp"; a file that
// cannot be written is skipped.
void DumpTextureBmp(const std::filesystem::path& program_folder, uint32_t name, uint32_t format,
                    uint32_t width, uint32_t height, const uint8_t* pixels, uint32_t row_pitch);

}  // namespace tb::native_gpu
