// The interface's enums in Vulkan's terms.
#include "vk_objects.h"

namespace rex::render::vk {

// Translates the interface's enums into Vulkan's through a set of overloaded, stateless switches.
// A value without a counterpart raises no error, so callers must know the fallbacks. A format
// becomes VK_FORMAT_UNDEFINED, which a caller can test for, while blend factors, blend operations,
// layouts and descriptor types fall back to an ordinary usable value that hides the mismatch.
// Shader stages are a mask and are converted bit by bit.
VkFormat to_vk(Format f) {
  switch (f) {
    case Format::kB8G8R8A8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::kR8G8B8A8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    // Vulkan has no typeless formats, so kR32Typeless takes the depth format and not the colour
    // format that kR32Float gets. The two can't be swapped: a Vulkan depth format is
    // view-compatible only with itself.
    case Format::kD32Float:
    case Format::kR32Typeless: return VK_FORMAT_D32_SFLOAT;
    case Format::kR32Float: return VK_FORMAT_R32_SFLOAT;
    case Format::kBC1Unorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case Format::kBC2Unorm: return VK_FORMAT_BC2_UNORM_BLOCK;
    case Format::kBC3Unorm: return VK_FORMAT_BC3_UNORM_BLOCK;
    case Format::kR8G8B8A8Snorm: return VK_FORMAT_R8G8B8A8_SNORM;
    case Format::kR8G8B8A8Uint: return VK_FORMAT_R8G8B8A8_UINT;
    case Format::kR16G16Unorm: return VK_FORMAT_R16G16_UNORM;
    case Format::kR16G16Snorm: return VK_FORMAT_R16G16_SNORM;
    case Format::kR16G16B16A16Unorm: return VK_FORMAT_R16G16B16A16_UNORM;
    case Format::kR16G16B16A16Snorm: return VK_FORMAT_R16G16B16A16_SNORM;
    case Format::kR16G16Float: return VK_FORMAT_R16G16_SFLOAT;
    case Format::kR16G16B16A16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::kR32G32Float: return VK_FORMAT_R32G32_SFLOAT;
    case Format::kR32G32B32Float: return VK_FORMAT_R32G32B32_SFLOAT;
    case Format::kR32G32B32A32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case Format::kR32Uint: return VK_FORMAT_R32_UINT;
    case Format::kR32G32B32A32Uint: return VK_FORMAT_R32G32B32A32_UINT;
    // Vulkan names packed formats from the high bits down: A is in bits 30-31, B in 20-29, G in
    // 10-19 and R in 0-9. Red is therefore lowest, although the name starts with A.
    case Format::kR10G10B10A2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    // SupportsSampledFormat relies on this value to answer false before it asks the driver.
    default: return VK_FORMAT_UNDEFINED;
  }
}

VkBlendFactor to_vk(BlendFactor f) {
  switch (f) {
    case BlendFactor::kZero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::kOne: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::kSrcColour: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::kInvSrcColour: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::kSrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::kInvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::kDestColour: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::kInvDestColour: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::kDestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::kInvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    // Used as an alpha factor, CONSTANT_COLOR takes the alpha of the blend constant, so one entry
    // serves both colour and alpha.
    case BlendFactor::kConstant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::kInvConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::kSrcAlphaSaturate: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkBlendOp to_vk(BlendOp op) {
  switch (op) {
    case BlendOp::kSubtract: return VK_BLEND_OP_SUBTRACT;
    // Vulkan ignores both blend factors for min and max.
    case BlendOp::kMin: return VK_BLEND_OP_MIN;
    case BlendOp::kMax: return VK_BLEND_OP_MAX;
    case BlendOp::kReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    default: return VK_BLEND_OP_ADD;
  }
}

VkImageLayout to_vk(TextureLayout l, bool depth) {
  switch (l) {
    case TextureLayout::kUndefined: return VK_IMAGE_LAYOUT_UNDEFINED;
    case TextureLayout::kGeneral: return VK_IMAGE_LAYOUT_GENERAL;
    case TextureLayout::kColorWrite: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case TextureLayout::kDepthWrite: return VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    // The same request gives two layouts: a depth image is read in the depth read-only layout, a
    // colour image in the shader read-only one. A wrong depth argument therefore names a layout
    // the image is not in.
    case TextureLayout::kShaderRead:
      return depth ? VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case TextureLayout::kCopySource:
    case TextureLayout::kResolveSource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case TextureLayout::kCopyDest:
    case TextureLayout::kResolveDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case TextureLayout::kPresent: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  }
  // Reached only by a value outside the enumerators above.
  return VK_IMAGE_LAYOUT_GENERAL;
}

// Stages add up: kVertex | kPixel gives the vertex and fragment bits. Bits not tested here are
// dropped, and 0 gives 0.
VkShaderStageFlags to_vk_stages(uint32_t stages) {
  VkShaderStageFlags f = 0;
  if (stages & shader_stage::kVertex) f |= VK_SHADER_STAGE_VERTEX_BIT;
  if (stages & shader_stage::kPixel) f |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (stages & shader_stage::kCompute) f |= VK_SHADER_STAGE_COMPUTE_BIT;
  return f;
}

VkDescriptorType to_vk(DescriptorType t) {
  switch (t) {
    case DescriptorType::kTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case DescriptorType::kSampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    // The plain uniform type, not the dynamic one, so a buffer's offset is fixed when its
    // descriptor is written.
    case DescriptorType::kConstantBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case DescriptorType::kStorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case DescriptorType::kStorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

}  // namespace rex::render::vk
