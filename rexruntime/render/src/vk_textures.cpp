// Images: textures in sub-allocated memory, textures shared with another
// device through a dedicated allocation, framebuffers and samplers.
#include <algorithm>

#include "rex/render/vulkan.h"
#include "vk_objects.h"

namespace rex::render::vk {

// Serves both directions of sharing: a null import allocates exportable memory of the size Vulkan
// asks for, a non-null one wraps the caller's descriptor. Only the size, format and storage flag
// of d shape the image; it gets one mip, one layer and one sample whatever d says. Each early
// return drops t, whose destructor releases the handles made so far.
std::unique_ptr<VkDeviceImpl::SharedTexture> VkDeviceImpl::shared_texture(const TextureDesc& d, const SharedImport* import) {
  auto t = std::make_unique<SharedTexture>(c_.get(), d);
  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.pNext = &external;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = to_vk(d.format);
  info.extent = {d.width, d.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  if (d.usage & texture_usage::kStorage) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  // The format test comes first so that vkCreateImage is not reached with VK_FORMAT_UNDEFINED,
  // which to_vk returns for a format it has no match for.
  if (info.format == VK_FORMAT_UNDEFINED || vkCreateImage(c_->device, &info, nullptr, &t->image) != VK_SUCCESS)
    return nullptr;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(c_->device, t->image, &req);
  // If this image needs 8388608 bytes, an import of that size passes and one of 4194304 is refused
  // here. The descriptor has not yet been given to Vulkan at this point, so the caller still owns
  // it.
  if (import && import->size < req.size) return nullptr;
  VkPhysicalDeviceMemoryProperties mem{};
  vkGetPhysicalDeviceMemoryProperties(c_->physical, &mem);
  // Device-local where the image allows it.
  const int type = PickVulkanMemoryType(MemoryTypeFlags(mem), req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (type < 0) return nullptr;
  // Chained on both paths. It ties the allocation to this single image, which is why the bind
  // below uses offset 0.
  VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
  dedicated.image = t->image;
  VkExportMemoryAllocateInfo exported{VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO};
  exported.pNext = &dedicated;
  exported.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkImportMemoryFdInfoKHR imported{VK_STRUCTURE_TYPE_IMPORT_MEMORY_FD_INFO_KHR};
  imported.pNext = &dedicated;
  imported.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  // An import has to state the size the exporter allocated, which may be more than req.size.
  // CreateExportedTexture reports allocation_size for that purpose.
  allocate.allocationSize = import ? import->size : req.size;
  allocate.memoryTypeIndex = uint32_t(type);
  if (import) {
    imported.fd = import->fd;
    allocate.pNext = &imported;
  } else {
    allocate.pNext = &exported;
  }
  // A successful import owns the descriptor.
  if (vkAllocateMemory(c_->device, &allocate, nullptr, &t->own_memory) != VK_SUCCESS) return nullptr;
  t->allocation_size = allocate.allocationSize;
  if (vkBindImageMemory(c_->device, t->image, t->own_memory, 0) != VK_SUCCESS) return nullptr;
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = t->image;
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  v.format = info.format;
  v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (vkCreateImageView(c_->device, &v, nullptr, &t->view) != VK_SUCCESS) return nullptr;
  return t;
}
// The result is null on any failure and its layout starts as undefined, so the first transition
// recorded for the texture discards whatever the memory held.
std::unique_ptr<Texture> VkDeviceImpl::CreateTexture(const TextureDesc& d) {
  auto t = std::make_unique<VkTextureImpl>(c_.get(), d);
  bool depth = IsDepthFormat(d.format);
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = d.depth > 1 ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
  info.format = to_vk(d.format);
  info.extent = {d.width, d.height, d.depth};
  info.mipLevels = d.mip_levels;
  info.arrayLayers = d.array_size;
  // The cast works because each Vulkan sample bit has the value of its count: 4 samples is bit
  // 0x4.
  info.samples = VkSampleCountFlagBits(d.sample_count);
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (d.usage & texture_usage::kSampled) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  // Attachments also get the sampled bit, so a target can be read by a shader later without the
  // caller asking for it.
  if (d.usage & texture_usage::kRenderTarget) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  if (d.usage & texture_usage::kDepthTarget) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  if (d.usage & texture_usage::kStorage) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (info.format == VK_FORMAT_UNDEFINED || vkCreateImage(c_->device, &info, nullptr, &t->image) != VK_SUCCESS) {
    log()->error("Vulkan: could not create a {}x{} texture of format {}", d.width, d.height, uint32_t(d.format));
    return nullptr;
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(c_->device, t->image, &req);
  // Nothing is required and device-local is a preference, so the allocator may fall back to other
  // memory the image accepts.
  t->allocation = c_->memory->Allocate(req, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!t->allocation) return nullptr;
  vkBindImageMemory(c_->device, t->image, t->allocation.memory, t->allocation.offset);
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = t->image;
  // Depth is tested before the array size: depth 8 gives a 3D view, depth 1 with 6 layers a 2D
  // array, depth 1 with one layer a plain 2D view.
  v.viewType = d.depth > 1 ? VK_IMAGE_VIEW_TYPE_3D : d.array_size > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
  v.format = info.format;
  v.subresourceRange = {VkImageAspectFlags(depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
                        d.mip_levels, 0, d.array_size};
  if (vkCreateImageView(c_->device, &v, nullptr, &t->view) != VK_SUCCESS) return nullptr;
  return t;
}
// The flag says the device was created with the extension; the pointer test covers an entry point
// that volk could not load.
bool VkDeviceImpl::CanShareTextures() const { return c_->external_memory && vkGetMemoryFdKHR; }
// On success the caller owns the new descriptor in fd and must pass size along with it, since
// ImportTexture needs both. size is left untouched on failure.
std::unique_ptr<Texture> VkDeviceImpl::CreateExportedTexture(const TextureDesc& d, int* fd, uint64_t* size) {
  if (!CanShareTextures()) return nullptr;
  auto t = shared_texture(d, nullptr);
  if (!t) return nullptr;
  VkMemoryGetFdInfoKHR get{VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR};
  get.memory = t->own_memory;
  get.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  if (vkGetMemoryFdKHR(c_->device, &get, fd) != VK_SUCCESS) return nullptr;
  *size = t->allocation_size;
  return t;
}
// The description must match the exporter's in size, format and storage use, because the image is
// built anew from d over the same memory.
std::unique_ptr<Texture> VkDeviceImpl::ImportTexture(const TextureDesc& d, int fd, uint64_t size) {
  if (!CanShareTextures()) return nullptr;
  SharedImport import{fd, size};
  return shared_texture(d, &import);
}
std::unique_ptr<Framebuffer> VkDeviceImpl::CreateFramebuffer(const FramebufferDesc& d) {
  return std::make_unique<VkFramebufferImpl>(d);
}
std::unique_ptr<Sampler> VkDeviceImpl::CreateSampler(const SamplerDesc& d) {
  auto s = std::make_unique<VkSamplerImpl>(*c_);
  auto filter = [](Filter f) { return f == Filter::kLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
  auto address = [](AddressMode m) {
    switch (m) {
      case AddressMode::kWrap: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
      case AddressMode::kMirror: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
      case AddressMode::kBorder: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
      default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    }
  };
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.minFilter = filter(d.min);
  info.magFilter = filter(d.mag);
  info.mipmapMode = d.mip == Filter::kLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = address(d.u);
  info.addressModeV = address(d.v);
  info.addressModeW = address(d.w);
  info.mipLodBias = d.mip_lod_bias;
  info.anisotropyEnable = VK_FALSE;  // the anisotropy feature is not enabled on every driver
  info.minLod = d.min_lod;
  // An unbounded max_lod such as FLT_MAX is brought down to VK_LOD_CLAMP_NONE, which is 1000;
  // smaller values such as 4 pass through.
  info.maxLod = std::min(d.max_lod, VK_LOD_CLAMP_NONE);
  if (vkCreateSampler(c_->device, &info, nullptr, &s->sampler) != VK_SUCCESS) return nullptr;
  return s;
}

}  // namespace rex::render::vk
