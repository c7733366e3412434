// The Vulkan back end. Recording follows the interface's model: textures
// carry their current layout, a framebuffer is bound with SetFramebuffer and
// rendering (dynamic rendering) is begun lazily by the first clear or draw
// and ended by anything that may not run inside it. Fences are timeline
// semaphores, so one fence can be signalled by many submissions.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "rex/logging.h"
#include "rex/render/vulkan.h"
// The window-system headers last: they define short macro names.
#include "vk_memory.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <volk.h>

namespace rex::render {
namespace {

using vk::Allocation;
using vk::MemoryAllocator;

auto log() { return rex::GetLogger("gpu"); }

// Formats without a case become VK_FORMAT_UNDEFINED. Texture creation then returns null and
// SupportsSampledFormat false, so a new format needs a case here before it can be used for images.
VkFormat to_vk(Format f) {
  switch (f) {
    case Format::kB8G8R8A8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::kR8G8B8A8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    // Both names give the same depth format, so a kR32Typeless texture is stored as 32-bit float
    // depth.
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
    // Vulkan names packed formats from the highest bit down, so red sits in the lowest ten bits
    // here, as it does in the interface's name read from bit 0 up.
    case Format::kR10G10B10A2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    default: return VK_FORMAT_UNDEFINED;
  }
}

// Serves the colour and the alpha slots alike: in an alpha slot Vulkan reads a colour factor as
// its alpha component. A value outside the enumeration ends at the return below and acts as one.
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
    case BlendFactor::kConstant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::kInvConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::kSrcAlphaSaturate: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
  }
  return VK_BLEND_FACTOR_ONE;
}

// Anything without a case, plain addition included, becomes VK_BLEND_OP_ADD.
VkBlendOp to_vk(BlendOp op) {
  switch (op) {
    case BlendOp::kSubtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOp::kMin: return VK_BLEND_OP_MIN;
    case BlendOp::kMax: return VK_BLEND_OP_MAX;
    case BlendOp::kReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    default: return VK_BLEND_OP_ADD;
  }
}

// The depth flag matters for kShaderRead alone, where a depth image has its own read-only layout.
// Callers take it from the texture's format.
VkImageLayout to_vk(TextureLayout l, bool depth) {
  switch (l) {
    case TextureLayout::kUndefined: return VK_IMAGE_LAYOUT_UNDEFINED;
    case TextureLayout::kGeneral: return VK_IMAGE_LAYOUT_GENERAL;
    case TextureLayout::kColorWrite: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case TextureLayout::kDepthWrite: return VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    case TextureLayout::kShaderRead:
      return depth ? VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    // vkCmdResolveImage accepts the same transfer layouts as the copy commands, so resolve and
    // copy share a layout and moving between them costs no barrier.
    case TextureLayout::kCopySource:
    case TextureLayout::kResolveSource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case TextureLayout::kCopyDest:
    case TextureLayout::kResolveDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case TextureLayout::kPresent: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  }
  // A value outside the enumeration gets the general layout, which permits every kind of access
  // that the image's usage allows.
  return VK_IMAGE_LAYOUT_GENERAL;
}

// Bits other than these three are dropped, so a mask holding none of them yields zero stages.
VkShaderStageFlags to_vk_stages(uint32_t stages) {
  VkShaderStageFlags f = 0;
  if (stages & shader_stage::kVertex) f |= VK_SHADER_STAGE_VERTEX_BIT;
  if (stages & shader_stage::kPixel) f |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (stages & shader_stage::kCompute) f |= VK_SHADER_STAGE_COMPUTE_BIT;
  return f;
}

// Textures and samplers stay separate descriptors; no combined image-sampler type is produced, so
// shaders must declare them apart.
VkDescriptorType to_vk(DescriptorType t) {
  switch (t) {
    case DescriptorType::kTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case DescriptorType::kSampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case DescriptorType::kConstantBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case DescriptorType::kStorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case DescriptorType::kStorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

// State of one logical device, owned by VkDeviceImpl. The objects that hold Vulkan handles keep a
// reference or pointer to it and use it in their destructors, so they must all be gone before the
// device is.
struct Context {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  uint32_t family = 0;
  VkQueue queue = VK_NULL_HANDLE;
  // Has to be released while the device still exists; the destructor of VkDeviceImpl takes care of
  // that order.
  std::unique_ptr<MemoryAllocator> memory;
  VkPhysicalDeviceProperties properties{};
  // Descriptor tables: update-after-bind where the driver has it, else cut
  // down to the driver's limits (room for four texture sets and one sampler
  // set per layout); slots past the cut are ignored.
  bool after_bind = false;
  bool external_memory = false;  // VK_KHR_external_memory_fd is on
  bool bc_textures = false;      // textureCompressionBC is on
  uint32_t texture_cap = 0, sampler_cap = 0;
  // Set by any call that the driver answers with a lost device.
  std::atomic<bool> lost{false};
  // Passes the result through unchanged so that a call can be wrapped in place. The flag goes from
  // false to true and is never reset, and it guards no other data, so relaxed ordering is enough.
  VkResult note(VkResult r) {
    if (r == VK_ERROR_DEVICE_LOST) lost.store(true, std::memory_order_relaxed);
    return r;
  }
  // The number of descriptors really created for a range. With texture_cap 4, a range of 1000
  // textures gets 4, while one of 3 keeps 3. Layouts, pools and slot lookup all have to use this
  // same figure.
  uint32_t cap(const DescriptorRange& r) const {
    if (r.type == DescriptorType::kTexture) return std::min(r.count, texture_cap);
    // Ranges with immutable samplers keep their full count, because the layout must name exactly
    // one sampler for each descriptor.
    if (r.type == DescriptorType::kSampler && !r.immutable_samplers) return std::min(r.count, sampler_cap);
    return r.count;
  }
};

// Owns a VkBuffer and the piece of memory it is bound to. CreateBuffer fills the fields in steps,
// so the destructor also has to cope with an object that got no further than the constructor.
class VkBufferImpl final : public Buffer {
 public:
  VkBufferImpl(Context& c, const BufferDesc& d) : Buffer(d), c_(c) {}
  ~VkBufferImpl() override {
    if (buffer) vkDestroyBuffer(c_.device, buffer, nullptr);
    c_.memory->Free(allocation);
  }
  // Hands out the pointer stored with the allocation, so repeated calls return the same address
  // and Unmap has nothing to undo. Upload and readback buffers use coherent memory, which needs no
  // flush.
  void* Map() override { return allocation.mapped; }
  void Unmap() override {}
  // Zero unless the buffer was created with kDeviceAddress.
  uint64_t DeviceAddress() const override { return address; }

  Context& c_;
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation allocation;
  uint64_t address = 0;
};

// An image, its view and its memory, plus the layout the recording code believes it to be in. A
// null context marks an image owned by someone else, for which this destructor releases nothing.
class VkTextureImpl : public Texture {
 public:
  VkTextureImpl(Context* c, const TextureDesc& d) : Texture(d), c_(c) {}
  ~VkTextureImpl() override {
    if (!c_) return;  // swap-chain images belong to the swap chain
    // The view goes before its image and the image before its memory, since each depends on the
    // next.
    if (view) vkDestroyImageView(c_->device, view, nullptr);
    if (image) vkDestroyImage(c_->device, image, nullptr);
    // A texture has one source of memory: sub-allocated ones fill allocation and leave own_memory
    // null, shared ones do the opposite.
    c_->memory->Free(allocation);
    if (own_memory) vkFreeMemory(c_->device, own_memory, nullptr);
  }
  bool depth() const { return IsDepthFormat(desc_.format); }
  VkImageAspectFlags aspect() const { return depth() ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT; }

  Context* c_;
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  Allocation allocation;
  VkDeviceMemory own_memory = VK_NULL_HANDLE;  // shared textures: a dedicated allocation
  // Mutable because recording receives const textures yet has to update this. One value stands for
  // all mips and layers. It follows recording order, so command lists that touch the same texture
  // must be submitted in the order they were recorded.
  mutable VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// These casts are unchecked: the object must come from this back end. A null pointer stays null.
const VkTextureImpl* tex(const Texture* t) { return static_cast<const VkTextureImpl*>(t); }
const VkBufferImpl* buf(const Buffer* b) { return static_cast<const VkBufferImpl*>(b); }

// Holds just the description. Dynamic rendering needs no Vulkan framebuffer object, so the
// attachments are read from the description each time rendering begins.
class VkFramebufferImpl final : public Framebuffer {
 public:
  explicit VkFramebufferImpl(const FramebufferDesc& d) : Framebuffer(d) {}
};

class VkSamplerImpl final : public Sampler {
 public:
  VkSamplerImpl(Context& c) : c_(c) {}
  ~VkSamplerImpl() override { vkDestroySampler(c_.device, sampler, nullptr); }
  Context& c_;
  VkSampler sampler = VK_NULL_HANDLE;
};

// Turns each range into one binding numbered by its position. Descriptor sets and pipeline layouts
// both build their layouts here; equal descriptions therefore give identical definitions, which is
// what Vulkan asks for when a set is bound against a pipeline layout.
VkDescriptorSetLayout make_set_layout(Context& c, const DescriptorSetDesc& d) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  std::vector<std::vector<VkSampler>> immutable;
  for (uint32_t i = 0; i < d.range_count; ++i) {
    const auto& r = d.ranges[i];
    VkDescriptorSetLayoutBinding b{};
    b.binding = i;
    b.descriptorType = to_vk(r.type);
    b.descriptorCount = c.cap(r);
    b.stageFlags = VK_SHADER_STAGE_ALL;
    if (r.immutable_samplers) {
      // The pointer taken below survives later growth of the outer vector, because moving a vector
      // keeps its element buffer in place. The lists must live until the layout is created.
      auto& list = immutable.emplace_back();
      for (uint32_t k = 0; k < r.count; ++k)
        list.push_back(static_cast<const VkSamplerImpl*>(r.immutable_samplers[k])->sampler);
      b.pImmutableSamplers = list.data();
    }
    bindings.push_back(b);
  }
  // Large texture tables are legal only in update-after-bind sets; partially
  // bound, so slots that no draw reads need no descriptor.
  std::vector<VkDescriptorBindingFlags> binding_flags(
      bindings.size(), c.after_bind ? VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT |
                                          VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                          VK_DESCRIPTOR_BINDING_UPDATE_UNUSED_WHILE_PENDING_BIT
                                    : 0);
  // Keeps the flags for writable texture and sampler bindings alone. Buffers, storage images and
  // immutable samplers go back to zero, since make_device enables update-after-bind just for
  // sampled images and samplers.
  for (size_t i = 0; i < bindings.size(); ++i) {
    if (bindings[i].pImmutableSamplers || (bindings[i].descriptorType != VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE &&
                                           bindings[i].descriptorType != VK_DESCRIPTOR_TYPE_SAMPLER))
      binding_flags[i] = 0;
  }
  // Narrower than c.after_bind: a layout holding nothing but buffers, for example, has no flagged
  // binding and is created as an ordinary one.
  bool after_bind = std::any_of(binding_flags.begin(), binding_flags.end(), [](auto f) { return f != 0; });
  VkDescriptorSetLayoutBindingFlagsCreateInfo flags_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
  flags_info.bindingCount = uint32_t(binding_flags.size());
  flags_info.pBindingFlags = binding_flags.data();
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // The flags structure is chained only where the features behind it were enabled.
  if (c.after_bind) info.pNext = &flags_info;
  if (after_bind) info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
  info.bindingCount = uint32_t(bindings.size());
  info.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  vkCreateDescriptorSetLayout(c.device, &info, nullptr, &layout);
  return layout;
}

// One set with a pool and a layout of its own. The range vectors mirror the description, so the
// interface's flat slot numbers can be turned into Vulkan bindings at each write.
class VkDescriptorSetImpl final : public DescriptorSet {
 public:
  VkDescriptorSetImpl(Context& c) : c_(c) {}
  ~VkDescriptorSetImpl() override {
    // Destroying the pool also frees the set allocated from it, so the set needs no call of its
    // own.
    if (pool) vkDestroyDescriptorPool(c_.device, pool, nullptr);
    if (layout) vkDestroyDescriptorSetLayout(c_.device, layout, nullptr);
  }
  // Slot -> (binding, array element).
  bool locate(uint32_t slot, uint32_t* binding, uint32_t* element) const {
    // Slots run on through the ranges by their requested counts, not the capped ones. With counts
    // 1000 and 16, slot 1003 is not below 1000, becomes 3, and lands on binding 1, element 3.
    for (size_t i = 0; i < range_counts.size(); ++i) {
      if (slot < range_counts[i]) {
        *binding = uint32_t(i);
        *element = slot;
        // A slot inside the range but past the cap is reported as not found. With count 1000 and
        // cap 4, slot 3 is written and slot 4 is ignored.
        return slot < range_caps[i];
      }
      slot -= range_counts[i];
    }
    // The slot lies beyond the last range; callers drop the write.
    return false;
  }
  // A null texture leaves the slot as it was. The layout stored here is a promise about the later
  // draw or dispatch: nothing in this call moves the texture, so the caller must have it in that
  // layout by then.
  void SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout_wanted) override {
    uint32_t binding, element;
    if (!texture || !locate(slot, &binding, &element)) return;
    VkDescriptorImageInfo image{};
    image.imageView = tex(texture)->view;
    image.imageLayout = to_vk(layout_wanted, tex(texture)->depth());
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.dstBinding = binding;
    w.dstArrayElement = element;
    w.descriptorCount = 1;
    w.descriptorType = range_types[binding];
    // Vulkan wants storage images in the general layout, so the caller's layout is overruled for
    // them.
    if (w.descriptorType == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE) image.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    w.pImageInfo = &image;
    vkUpdateDescriptorSets(c_.device, 1, &w, 0, nullptr);
  }
  // The slot has to belong to a sampler range, as the descriptor is written as a sampler. Null
  // samplers and slots that locate refuses are skipped.
  void SetSampler(uint32_t slot, const Sampler* sampler) override {
    uint32_t binding, element;
    if (!sampler || !locate(slot, &binding, &element)) return;
    VkDescriptorImageInfo image{};
    image.sampler = static_cast<const VkSamplerImpl*>(sampler)->sampler;
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.dstBinding = binding;
    w.dstArrayElement = element;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
    w.pImageInfo = &image;
    vkUpdateDescriptorSets(c_.device, 1, &w, 0, nullptr);
  }
  void SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) override {
    uint32_t binding, element;
    if (!buffer || !locate(slot, &binding, &element)) return;
    const VkDescriptorType type = range_types[binding];
    // Raw buffer writes are meaningless to image and sampler bindings, so a slot of another type
    // is left alone.
    if (type != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && type != VK_DESCRIPTOR_TYPE_STORAGE_BUFFER) return;
    // A size of zero means from the offset to the end of the buffer.
    VkDescriptorBufferInfo info{static_cast<const VkBufferImpl*>(buffer)->buffer, offset, size ? size : VK_WHOLE_SIZE};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.dstBinding = binding;
    w.dstArrayElement = element;
    w.descriptorCount = 1;
    w.descriptorType = type;
    w.pBufferInfo = &info;
    vkUpdateDescriptorSets(c_.device, 1, &w, 0, nullptr);
  }
  Context& c_;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  std::vector<uint32_t> range_counts, range_caps;
  std::vector<VkDescriptorType> range_types;
};

// Keeps set layouts made for this object alone, apart from those inside the descriptor sets, so
// either side can be destroyed without regard to the other.
class VkPipelineLayoutImpl final : public PipelineLayout {
 public:
  VkPipelineLayoutImpl(Context& c) : c_(c) {}
  ~VkPipelineLayoutImpl() override {
    if (layout) vkDestroyPipelineLayout(c_.device, layout, nullptr);
    for (auto l : set_layouts) vkDestroyDescriptorSetLayout(c_.device, l, nullptr);
  }
  // Null when the layout specialises nothing.
  const VkSpecializationInfo* specialisation() const { return spec_values.empty() ? nullptr : &spec_info; }
  Context& c_;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<VkDescriptorSetLayout> set_layouts;
  // The union of the stages of all push-constant ranges, passed with every push made through this
  // layout.
  VkShaderStageFlags push_stages = 0;
  std::vector<VkSpecializationMapEntry> spec_entries;
  std::vector<uint32_t> spec_values;
  // Points into the two vectors above. They must not grow once this is filled in, and the object
  // must not be copied.
  VkSpecializationInfo spec_info{};
};
const VkPipelineLayoutImpl* lay(const PipelineLayout* l) { return static_cast<const VkPipelineLayoutImpl*>(l); }

class VkShaderImpl final : public Shader {
 public:
  VkShaderImpl(Context& c) : c_(c) {}
  ~VkShaderImpl() override { vkDestroyShaderModule(c_.device, module, nullptr); }
  Context& c_;
  VkShaderModule module = VK_NULL_HANDLE;
  // Kept because pipeline creation takes the entry point's name as a pointer into this string.
  std::string entry;
};

// The bind point travels with the pipeline, so SetPipeline can serve graphics and compute with one
// call.
class VkPipelineImpl final : public Pipeline {
 public:
  VkPipelineImpl(Context& c) : c_(c) {}
  ~VkPipelineImpl() override { vkDestroyPipeline(c_.device, pipeline, nullptr); }
  Context& c_;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipelineBindPoint bind_point = VK_PIPELINE_BIND_POINT_GRAPHICS;
};

// A pool of timestamp queries. Indices are checked against count_, which must equal the count the
// Vulkan pool was created with.
class VkQueryPoolImpl final : public QueryPool {
 public:
  VkQueryPoolImpl(Context& c, uint32_t count) : c_(c), count_(count) {}
  ~VkQueryPoolImpl() override { vkDestroyQueryPool(c_.device, pool, nullptr); }
  uint32_t count() const override { return count_; }
  // Does not wait: if any requested query is not finished, Vulkan reports not-ready and this
  // returns false, in which case out must not be used. An empty span also gives false. In a pool
  // of 16, first 12 with 4 results is the last range that fits.
  bool GetTimestamps(uint32_t first, std::span<uint64_t> out) override {
    if (out.empty() || first + out.size() > count_) return false;
    return vkGetQueryPoolResults(c_.device, pool, first, uint32_t(out.size()), out.size_bytes(), out.data(),
                                 sizeof(uint64_t), VK_QUERY_RESULT_64_BIT) == VK_SUCCESS;
  }
  // timestampPeriod is in nanoseconds per tick, so a period of 10 gives 1000 / 10 = 100 ticks per
  // microsecond.
  double TicksPerMicrosecond() const override { return 1000.0 / double(c_.properties.limits.timestampPeriod); }
  Context& c_;
  uint32_t count_;
  VkQueryPool pool = VK_NULL_HANDLE;
};

// A timeline semaphore and the latest value a submission was told to signal. Execute raises the
// value and WaitForFence waits for it, so a wait covers all earlier submissions made with the same
// fence.
class VkFenceImpl final : public Fence {
 public:
  VkFenceImpl(Context& c) : c_(c) {}
  ~VkFenceImpl() override { vkDestroySemaphore(c_.device, timeline, nullptr); }
  Context& c_;
  VkSemaphore timeline = VK_NULL_HANDLE;
  uint64_t last_signalled = 0;
};

// A binary semaphore for ordering work on the GPU, including the swap chain's acquire and present.
// The host cannot wait on it; VkFenceImpl is for that.
class VkSemaphoreImpl final : public Semaphore {
 public:
  VkSemaphoreImpl(Context& c) : c_(c) {}
  ~VkSemaphoreImpl() override { vkDestroySemaphore(c_.device, semaphore, nullptr); }
  Context& c_;
  VkSemaphore semaphore = VK_NULL_HANDLE;
};

// Records into a single command buffer from a pool of its own. Clears and draws open rendering
// through begin_rendering, while copies, barriers and dispatches close it first. Texture layouts
// are changed at recording time through transition, which keeps the tracked value in step with the
// barriers.
class VkCommandListImpl final : public CommandList {
 public:
  VkCommandListImpl(Context& c) : c_(c) {}
  ~VkCommandListImpl() override { vkDestroyCommandPool(c_.device, pool, nullptr); }

  void Begin() override {
    // Resets everything recorded before, so the GPU must have finished with the list's previous
    // submission. Callers wait on a fence first.
    vkResetCommandPool(c_.device, pool, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &info);
    open_ = true;
    // Forgetting the framebuffer makes the next SetFramebuffer take effect even when it names the
    // same one.
    framebuffer_ = nullptr;
  }
  void End() override {
    // Vulkan does not allow a command buffer to end inside a rendering scope.
    end_rendering();
    vkEndCommandBuffer(cmd);
    open_ = false;
  }
  bool IsOpen() const override { return open_; }

  // Rendering is closed first because these barriers are not allowed inside it. Texture barriers
  // state the wanted layout alone; the old one comes from the texture's tracked state.
  void Barriers(std::span<const TextureBarrier> textures, std::span<const BufferBarrier> buffers) override {
    end_rendering();
    for (const auto& b : textures)
      transition(tex(b.texture), to_vk(b.layout, tex(b.texture)->depth()), b.external);
    // However many buffers are named, one global memory barrier covers them all, so the list's
    // contents are not looked at.
    if (!buffers.empty()) memory_barrier();
  }
  void CopyBuffer(const Buffer* dst, uint64_t dst_offset, const Buffer* src, uint64_t src_offset,
                  uint64_t size) override {
    end_rendering();
    VkBufferCopy region{src_offset, dst_offset, size};
    vkCmdCopyBuffer(cmd, buf(src)->buffer, buf(dst)->buffer, 1, &region);
  }
  // Shared by both copy directions, since Vulkan describes them with the same structure. It covers
  // one mip of one layer, and rows follow one another without padding lines because
  // bufferImageHeight stays zero.
  VkBufferImageCopy image_copy(const VkTextureImpl* t, TextureRegion r, BufferFootprint fp) {
    VkBufferImageCopy c{};
    c.bufferOffset = fp.offset;
    // Counted in texels, not bytes: for a 4-byte format, a row pitch of 1024 bytes is given as
    // 256. Zero means rows as wide as the copy.
    c.bufferRowLength = fp.row_texels;
    c.imageSubresource = {t->aspect(), r.mip, r.layer, 1};
    c.imageOffset = {int32_t(r.x), int32_t(r.y), int32_t(r.z)};
    // A footprint that leaves its depth at zero still copies one slice.
    c.imageExtent = {fp.width, fp.height, std::max(fp.depth, 1u)};
    return c;
  }
  void CopyBufferToTexture(const Texture* dst, TextureRegion region, const Buffer* src,
                           BufferFootprint fp) override {
    end_rendering();
    // Brings the texture to the layout named in the copy command. It stays there afterwards, so a
    // shader read needs a barrier from the caller or an attachment use the transition in
    // begin_rendering.
    transition(tex(dst), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    auto c = image_copy(tex(dst), region, fp);
    vkCmdCopyBufferToImage(cmd, buf(src)->buffer, tex(dst)->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
  }
  void CopyTextureToBuffer(const Buffer* dst, BufferFootprint fp, const Texture* src, TextureRegion region) override {
    end_rendering();
    transition(tex(src), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    auto c = image_copy(tex(src), region, fp);
    vkCmdCopyImageToBuffer(cmd, tex(src)->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buf(dst)->buffer, 1, &c);
  }
  // Copies mip 0 of layer 0 over the full size of the source, so the destination must be at least
  // that large.
  void CopyTexture(const Texture* dst, const Texture* src) override {
    end_rendering();
    transition(tex(src), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(tex(dst), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageCopy c{};
    c.srcSubresource = {tex(src)->aspect(), 0, 0, 1};
    c.dstSubresource = {tex(dst)->aspect(), 0, 0, 1};
    c.extent = {src->desc().width, src->desc().height, 1};
    vkCmdCopyImage(cmd, tex(src)->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, tex(dst)->image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &c);
  }
  // Works on the colour aspect of mip 0, layer 0. Vulkan requires a multisampled source and a
  // single-sampled destination here.
  void ResolveTexture(const Texture* dst, const Texture* src) override {
    end_rendering();
    transition(tex(src), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    transition(tex(dst), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageResolve r{};
    r.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    r.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    r.extent = {src->desc().width, src->desc().height, 1};
    vkCmdResolveImage(cmd, tex(src)->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, tex(dst)->image,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &r);
  }

  void SetFramebuffer(const Framebuffer* fb) override {
    // Binding the same framebuffer again keeps the current rendering scope open, which avoids
    // storing and reloading its attachments.
    if (fb == framebuffer_) return;
    end_rendering();
    framebuffer_ = fb;
  }
  // An empty list means the whole framebuffer, while a list whose rectangles all fall outside
  // gives an empty result, for which callers clear nothing.
  std::vector<VkClearRect> clear_rects(std::span<const Rect> rects) {
    std::vector<VkClearRect> out;
    uint32_t w = framebuffer_->width(), h = framebuffer_->height();
    if (rects.empty()) out.push_back({{{0, 0}, {w, h}}, 0, 1});
    for (const auto& r : rects) {
      // Right and bottom are clamped against the already clamped left and top, so the size cannot
      // go negative. At width 1280, left -10 and right 50 give 0 to 50, while left 1300 and right
      // 1400 both give 1280 and the rectangle is dropped.
      int32_t l = std::clamp(r.left, 0, int32_t(w)), t = std::clamp(r.top, 0, int32_t(h));
      int32_t rr = std::clamp(r.right, l, int32_t(w)), b = std::clamp(r.bottom, t, int32_t(h));
      if (rr > l && b > t) out.push_back({{{l, t}, {uint32_t(rr - l), uint32_t(b - t)}}, 0, 1});
    }
    return out;
  }
  void ClearColor(uint32_t attachment, std::array<float, 4> rgba, std::span<const Rect> rects) override {
    // Without a framebuffer, or with an attachment number past its colour list, the clear is
    // silently skipped.
    if (!framebuffer_ || attachment >= framebuffer_->desc().colour.size()) return;
    // vkCmdClearAttachments is valid only inside a rendering scope. Being an ordinary command
    // there, it can clear parts of an attachment and can follow draws.
    begin_rendering();
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    a.colorAttachment = attachment;
    std::memcpy(a.clearValue.color.float32, rgba.data(), sizeof(float) * 4);
    auto r = clear_rects(rects);
    if (!r.empty()) vkCmdClearAttachments(cmd, 1, &a, uint32_t(r.size()), r.data());
  }
  void ClearDepthStencil(bool depth, bool stencil, float d, uint32_t s, std::span<const Rect> rects) override {
    // The depth formats here have no stencil: a stencil clear clears nothing more.
    if (!framebuffer_ || !framebuffer_->desc().depth || !(depth || stencil)) return;
    begin_rendering();
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    a.clearValue.depthStencil = {d, s};
    // A stencil-only request gets this far and has opened rendering, but records no clear.
    if (!depth) return;
    auto r = clear_rects(rects);
    if (!r.empty()) vkCmdClearAttachments(cmd, 1, &a, uint32_t(r.size()), r.data());
  }

  // Viewport and scissor are dynamic in the graphics pipelines made here, so both have to be set
  // in each command list before its first draw.
  void SetViewports(std::span<const Viewport> viewports) override {
    std::vector<VkViewport> v;
    for (const auto& x : viewports) v.push_back({x.x, x.y, x.width, x.height, x.min_depth, x.max_depth});
    if (!v.empty()) vkCmdSetViewport(cmd, 0, uint32_t(v.size()), v.data());
  }
  void SetScissors(std::span<const Rect> rects) override {
    // Converts edges to offset and size. An inverted rectangle, such as left 50 and right 20, gets
    // width 0 rather than a huge unsigned number, and so lets nothing through.
    std::vector<VkRect2D> v;
    for (const auto& r : rects)
      v.push_back({{r.left, r.top}, {uint32_t(std::max(0, r.right - r.left)), uint32_t(std::max(0, r.bottom - r.top))}});
    if (!v.empty()) vkCmdSetScissor(cmd, 0, uint32_t(v.size()), v.data());
  }
  void SetPipeline(const Pipeline* p) override {
    auto* pipe = static_cast<const VkPipelineImpl*>(p);
    // A null pipeline leaves the previous one bound.
    if (pipe) vkCmdBindPipeline(cmd, pipe->bind_point, pipe->pipeline);
  }
  // Just remembers the layout; nothing is recorded. It must be set before descriptor sets and push
  // constants, which need it for their commands.
  void SetGraphicsPipelineLayout(const PipelineLayout* l) override { graphics_layout_ = lay(l); }
  void SetComputePipelineLayout(const PipelineLayout* l) override { compute_layout_ = lay(l); }
  void bind_set(VkPipelineBindPoint point, const VkPipelineLayoutImpl* l, uint32_t index, const DescriptorSet* s) {
    // Without a layout or a set nothing is bound and no error is raised, so a wrong order of calls
    // shows up only as missing bindings.
    if (!l || !s) return;
    VkDescriptorSet set = static_cast<const VkDescriptorSetImpl*>(s)->set;
    vkCmdBindDescriptorSets(cmd, point, l->layout, index, 1, &set, 0, nullptr);
  }
  void SetGraphicsDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    bind_set(VK_PIPELINE_BIND_POINT_GRAPHICS, graphics_layout_, i, s);
  }
  void SetComputeDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    bind_set(VK_PIPELINE_BIND_POINT_COMPUTE, compute_layout_, i, s);
  }
  // offset and size are in bytes, and Vulkan wants both to be multiples of 4. The call has no
  // effect until a graphics layout has been set.
  void SetGraphicsPushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    if (graphics_layout_)
      vkCmdPushConstants(cmd, graphics_layout_->layout, graphics_layout_->push_stages, offset, uint32_t(b.size()), b.data());
  }
  void SetComputePushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    if (compute_layout_)
      vkCmdPushConstants(cmd, compute_layout_->layout, compute_layout_->push_stages, offset, uint32_t(b.size()), b.data());
  }
  void SetVertexBuffer(uint32_t binding, const Buffer* b, uint64_t offset) override {
    VkBuffer vb = buf(b)->buffer;
    VkDeviceSize o = offset;
    vkCmdBindVertexBuffers(cmd, binding, 1, &vb, &o);
  }
  // The last argument chooses the index width: true for 32 bits, false for 16.
  void SetIndexBuffer(const Buffer* b, uint64_t offset, bool i32) override {
    vkCmdBindIndexBuffer(cmd, buf(b)->buffer, offset, i32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
  }
  void Draw(uint32_t count, uint32_t instances, uint32_t first, uint32_t first_instance) override {
    // The first draw after a framebuffer change, copy or barrier opens rendering here; later ones
    // find it open and this returns at once.
    begin_rendering();
    vkCmdDraw(cmd, count, instances, first, first_instance);
  }
  void DrawIndexed(uint32_t count, uint32_t instances, uint32_t first, int32_t offset, uint32_t fi) override {
    begin_rendering();
    vkCmdDrawIndexed(cmd, count, instances, first, offset, fi);
  }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override {
    // Dispatches are not allowed inside a rendering scope. The next draw reopens it with the
    // attachments' contents loaded.
    end_rendering();
    vkCmdDispatch(cmd, x, y, z);
  }
  void WriteTimestamp(QueryPool* pool_in, uint32_t index) override {
    auto* p = static_cast<VkQueryPoolImpl*>(pool_in);
    // Bottom of pipe means the time is taken once all earlier commands have completed. Timestamps
    // may be written inside rendering, so the scope is left open.
    if (p && index < p->count()) vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, p->pool, index);
  }
  void ResetQueries(QueryPool* pool_in, uint32_t first, uint32_t count) override {
    auto* p = static_cast<VkQueryPoolImpl*>(pool_in);
    if (!p || first >= p->count()) return;
    // Query resets are forbidden inside rendering, unlike timestamp writes.
    end_rendering();
    // The count is cut to what is left of the pool: with 16 queries, first 12 and count 8 reset 4.
    vkCmdResetQueryPool(cmd, p->pool, first, std::min(count, p->count() - first));
  }

  Context& c_;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cmd = VK_NULL_HANDLE;

 private:
  // The broadest memory dependency: it waits for all earlier commands and makes their writes
  // visible to all later ones. It costs some parallelism but needs no knowledge of how a buffer is
  // used.
  void memory_barrier() {
    VkMemoryBarrier m{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    m.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    m.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &m, 0,
                         nullptr, 0, nullptr);
  }
  // Texture layouts are tracked on the texture, in recording order.
  void transition(const VkTextureImpl* t, VkImageLayout to, ExternalTransfer external = ExternalTransfer::kNone) {
    // A texture already in the wanted layout gets no barrier, except for an external transfer,
    // where the change of queue ownership has to be recorded even if the layout stays the same.
    if (!t || (t->layout == to && external == ExternalTransfer::kNone)) return;
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = t->layout;
    b.newLayout = to;
    // By default no ownership moves; the two branches below change that for images shared with
    // another device.
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    // Taking over from the other device: its writes are outside this queue's knowledge, so there
    // is no source access to name. The other side must have released the image first.
    if (external == ExternalTransfer::kAcquire) {
      b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
      b.dstQueueFamilyIndex = c_.family;
      b.srcAccessMask = 0;
    } else if (external == ExternalTransfer::kRelease) {
      // The mirror of an acquire: our writes are made available, and the access that follows
      // belongs to the other device, so none is named here.
      b.srcQueueFamilyIndex = c_.family;
      b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
      b.dstAccessMask = 0;
    }
    b.image = t->image;
    // Covers the whole image, in keeping with the single layout tracked per texture. Moving one
    // mip on its own would make that value wrong.
    b.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &b);
    // Updated while recording, not when the GPU runs the barrier, so the next transition recorded
    // starts from this layout.
    t->layout = to;
  }
  // Does nothing when rendering is already open or no framebuffer is bound. Otherwise it moves the
  // attachments to their layouts, describes them and begins one scope over the whole framebuffer.
  void begin_rendering() {
    if (rendering_ || !framebuffer_) return;
    const auto& d = framebuffer_->desc();
    // These barriers have to come before vkCmdBeginRendering, as they are not allowed after it.
    for (auto* c : d.colour) transition(tex(c), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    if (d.depth) transition(tex(d.depth), VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    std::vector<VkRenderingAttachmentInfo> colour;
    for (auto* c : d.colour) {
      VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      a.imageView = tex(c)->view;
      a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      // Load rather than clear, because one framebuffer may be opened several times in a list
      // whenever a copy or barrier comes between draws. Clearing here would wipe the earlier
      // draws.
      a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      colour.push_back(a);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (d.depth) {
      depth.imageView = tex(d.depth)->view;
      depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
      depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {framebuffer_->width(), framebuffer_->height()}};
    info.layerCount = 1;
    info.colorAttachmentCount = uint32_t(colour.size());
    info.pColorAttachments = colour.data();
    // A null pointer tells Vulkan there is no depth attachment.
    info.pDepthAttachment = d.depth ? &depth : nullptr;
    vkCmdBeginRendering(cmd, &info);
    rendering_ = true;
  }
  // May be called at any time; when no scope is open it does nothing, so callers need not check.
  void end_rendering() {
    if (!rendering_) return;
    vkCmdEndRendering(cmd);
    rendering_ = false;
  }

  bool open_ = false;
  bool rendering_ = false;
  const Framebuffer* framebuffer_ = nullptr;
  // Borrowed from the caller, who must keep the layouts alive while recording. Begin does not
  // reset them.
  const VkPipelineLayoutImpl* graphics_layout_ = nullptr;
  const VkPipelineLayoutImpl* compute_layout_ = nullptr;
};

// Submits command lists and waits for fences. Each object has its own mutex, yet all of them
// submit to the one VkQueue in the context.
class VkQueueImpl final : public CommandQueue {
 public:
  VkQueueImpl(Context& c) : c_(c) {}
  void Execute(std::span<CommandList* const> lists, std::span<Semaphore* const> waits,
               std::span<Semaphore* const> signals, Fence* fence_in) override {
    std::vector<VkCommandBuffer> cmds;
    // The command buffers run in the order of the span, which must agree with the order in which
    // they were recorded, because of the tracked layouts.
    for (auto* l : lists) cmds.push_back(static_cast<VkCommandListImpl*>(l)->cmd);
    std::vector<VkSemaphore> wait_sems, signal_sems;
    std::vector<VkPipelineStageFlags> stages;
    std::vector<uint64_t> wait_values, signal_values;
    for (auto* s : waits) {
      wait_sems.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
      // The whole submission waits for each semaphore, whatever stage the work that needs it runs
      // in.
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
      // Binary semaphores take no value, but the array must have an entry for each semaphore, so a
      // zero holds the place and is ignored.
      wait_values.push_back(0);
    }
    for (auto* s : signals) {
      signal_sems.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
      signal_values.push_back(0);
    }
    auto* fence = static_cast<VkFenceImpl*>(fence_in);
    if (fence) {
      signal_sems.push_back(fence->timeline);
      // Timeline values have to rise with each signal. The first submission with a fence signals
      // 1, the next 2, and WaitForFence looks for the latest of these.
      signal_values.push_back(++fence->last_signalled);
    }
    VkTimelineSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timeline.waitSemaphoreValueCount = uint32_t(wait_values.size());
    timeline.pWaitSemaphoreValues = wait_values.data();
    timeline.signalSemaphoreValueCount = uint32_t(signal_values.size());
    timeline.pSignalSemaphoreValues = signal_values.data();
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.pNext = &timeline;
    info.commandBufferCount = uint32_t(cmds.size());
    info.pCommandBuffers = cmds.data();
    info.waitSemaphoreCount = uint32_t(wait_sems.size());
    info.pWaitSemaphores = wait_sems.data();
    info.pWaitDstStageMask = stages.data();
    info.signalSemaphoreCount = uint32_t(signal_sems.size());
    info.pSignalSemaphores = signal_sems.data();
    // Vulkan requires access to a queue to be serialised. The arrays above are local, so building
    // them needs no lock.
    std::lock_guard lock(mutex_);
    VkResult r = c_.note(vkQueueSubmit(c_.queue, 1, &info, VK_NULL_HANDLE));
    if (r != VK_SUCCESS) log()->error("Vulkan queue submission failed: {}", int(r));
  }
  void WaitForFence(Fence* fence_in) override {
    auto* fence = static_cast<VkFenceImpl*>(fence_in);
    // A fence that no submission has used yet has value 0, so there is nothing to wait for.
    if (!fence || !fence->last_signalled) return;
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &fence->timeline;
    info.pValues = &fence->last_signalled;
    // Blocks without a time limit. A lost device ends the wait with an error, which is recorded
    // for Lost().
    c_.note(vkWaitSemaphores(c_.device, &info, UINT64_MAX));
  }
  Context& c_;
  std::mutex mutex_;
};

// Presents to a window through images the driver owns. Resize creates the chain and also replaces
// it, so CreateSwapChain calls it once before handing the object out. The frame order is acquire,
// record and submit, present.
class VkSwapChainImpl final : public SwapChain {
 public:
  VkSwapChainImpl(Context& c, Format format, uint32_t count) : c_(c), format_(format), wanted_count_(count) {}
  ~VkSwapChainImpl() override {
    // The image views must go before the swap chain that owns the images, and the chain before the
    // surface it was made for.
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(c_.device, swapchain_, nullptr);
    if (surface) vkDestroySurfaceKHR(c_.instance, surface, nullptr);
  }
  uint32_t TextureCount() const override { return uint32_t(textures_.size()); }
  const Texture* GetTexture(uint32_t i) const override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  // Waits as long as it takes for an image. The index may arrive before the image is ready for
  // use, so rendering into it must wait on the signal semaphore.
  bool AcquireTexture(Semaphore* signal, uint32_t* index) override {
    if (!swapchain_) return false;
    VkSemaphore s = signal ? static_cast<VkSemaphoreImpl*>(signal)->semaphore : VK_NULL_HANDLE;
    VkResult r = c_.note(vkAcquireNextImageKHR(c_.device, swapchain_, UINT64_MAX, s, VK_NULL_HANDLE, index));
    // Suboptimal still delivers an image that can be shown, so it counts as success. Other
    // results, out of date among them, return false, and the caller can call Resize.
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }
  // The waits should include a semaphore signalled by the submission that drew the image, which
  // must be in the present layout by then.
  bool Present(uint32_t index, std::span<Semaphore* const> waits) override {
    std::vector<VkSemaphore> w;
    for (auto* s : waits) w.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = uint32_t(w.size());
    info.pWaitSemaphores = w.data();
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    VkResult r = c_.note(vkQueuePresentKHR(c_.queue, &info));
    // Presenting moves the image out of our hands; the next write starts afresh.
    if (index < textures_.size()) textures_[index]->layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }
  bool Resize() override {
    // The old views and images are destroyed below, so no submitted work may still use them.
    vkDeviceWaitIdle(c_.device);
    VkSurfaceCapabilitiesKHR caps{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(c_.physical, surface, &caps);
    VkExtent2D extent = caps.currentExtent;
    // This special width means the surface leaves the size to the swap chain, and a fixed size is
    // used then.
    if (extent.width == UINT32_MAX) extent = {1280, 720};
    // A minimised window can report a size of zero, for which no swap chain can be made. The old
    // chain is left in place and the caller can try again later.
    if (!extent.width || !extent.height) return false;
    uint32_t count = std::max(wanted_count_, caps.minImageCount);
    // A maximum of zero means no limit. With 2 wanted and a minimum of 3, 3 are asked for; with 4
    // wanted and a maximum of 3, also 3.
    if (caps.maxImageCount) count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = count;
    info.imageFormat = to_vk(format_);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // FIFO waits for the vertical blank and is the one mode that every Vulkan surface must
    // support, so no query is needed.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    // Lets the driver hand resources over from the old chain. The old one still has to be
    // destroyed, which happens once the new one exists.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR next = VK_NULL_HANDLE;
    if (vkCreateSwapchainKHR(c_.device, &info, nullptr, &next) != VK_SUCCESS) return false;
    // Drops the views of the old images before their swap chain is destroyed. Texture pointers
    // handed out by GetTexture end here and must be fetched again.
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(c_.device, swapchain_, nullptr);
    swapchain_ = next;
    width_ = extent.width;
    height_ = extent.height;
    uint32_t n = 0;
    // The driver may create more images than the minimum asked for, so the real number is queried
    // before the array is sized.
    vkGetSwapchainImagesKHR(c_.device, swapchain_, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(c_.device, swapchain_, &n, images.data());
    for (VkImage image : images) {
      TextureDesc d;
      d.width = width_;
      d.height = height_;
      d.format = format_;
      d.usage = texture_usage::kRenderTarget;
      // A new texture starts with an undefined layout, which is right for an image that has never
      // been written.
      auto t = std::make_unique<SwapTexture>(c_, d);
      t->image = image;
      VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
      v.image = image;
      v.viewType = VK_IMAGE_VIEW_TYPE_2D;
      v.format = to_vk(format_);
      v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      vkCreateImageView(c_.device, &v, nullptr, &t->view);
      textures_.push_back(std::move(t));
    }
    return true;
  }
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }

  // A swap-chain image: the view is ours, the image the swap chain's.
  struct SwapTexture : VkTextureImpl {
    // The null context makes the base destructor return early, so it does not try to destroy the
    // swap chain's image. The separate reference is what this class uses for its own view.
    SwapTexture(Context& c, const TextureDesc& d) : VkTextureImpl(nullptr, d), ctx(c) {}
    ~SwapTexture() override { vkDestroyImageView(ctx.device, view, nullptr); }
    Context& ctx;
  };

  Context& c_;
  Format format_;
  uint32_t wanted_count_;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  // Indexed by the number that AcquireTexture returns.
  std::vector<std::unique_ptr<SwapTexture>> textures_;
  uint32_t width_ = 0, height_ = 0;
};

// Creates the back end's objects and owns the context they share. The create functions return null
// on failure, and an object dropped halfway cleans up through its own destructor. Everything
// created here must be destroyed before the device.
class VkDeviceImpl final : public Device {
 public:
  explicit VkDeviceImpl(std::unique_ptr<Context> c) : c_(std::move(c)) {
    description_.name = c_->properties.deviceName;
    description_.vendor_id = c_->properties.vendorID;
    switch (c_->properties.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: description_.type = DeviceType::kIntegrated; break;
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: description_.type = DeviceType::kDiscrete; break;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: description_.type = DeviceType::kVirtual; break;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: description_.type = DeviceType::kCpu; break;
      default: description_.type = DeviceType::kUnknown;
    }
    VkPhysicalDeviceMemoryProperties mem{};
    vkGetPhysicalDeviceMemoryProperties(c_->physical, &mem);
    // Takes the largest device-local heap instead of the sum, so heaps of 8 GiB and 256 MiB are
    // reported as 8 GiB.
    for (uint32_t i = 0; i < mem.memoryHeapCount; ++i)
      if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
        description_.dedicated_video_memory = std::max<uint64_t>(description_.dedicated_video_memory, mem.memoryHeaps[i].size);
  }
  ~VkDeviceImpl() override {
    // No work may be running while the objects below are destroyed. The sampler and the allocator
    // both need the device, so they go before it; left to member destruction, they would come
    // after.
    vkDeviceWaitIdle(c_->device);
    default_sampler_.reset();
    c_->memory.reset();
    vkDestroyDevice(c_->device, nullptr);
  }
  Context& context() { return *c_; }

  const DeviceDescription& Description() const override { return description_; }
  // The mask can be tested with a plain sample count, since Vulkan gives each bit the value of its
  // count: mask 0x5 means 1 and 4 samples.
  uint32_t SampleCountsSupported(Format format) const override {
    const auto& l = c_->properties.limits;
    return IsDepthFormat(format) ? l.framebufferDepthSampleCounts : l.framebufferColorSampleCounts;
  }
  bool SupportsSampledFormat(Format format) const override {
    const VkFormat vk = to_vk(format);
    if (vk == VK_FORMAT_UNDEFINED) return false;
    const bool bc = format == Format::kBC1Unorm || format == Format::kBC2Unorm || format == Format::kBC3Unorm;
    // Compressed formats need a device feature as well as format support, and that feature was
    // settled when the device was created.
    if (bc && !c_->bc_textures) return false;
    VkFormatProperties p{};
    vkGetPhysicalDeviceFormatProperties(c_->physical, vk, &p);
    // Transfer destination is needed besides sampling, because CopyBufferToTexture is how pixels
    // reach such a texture.
    const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    return (p.optimalTilingFeatures & need) == need;
  }
  std::unique_ptr<CommandQueue> CreateCommandQueue() override { return std::make_unique<VkQueueImpl>(*c_); }
  // Each list gets its own pool, so resetting one in Begin does not disturb the others, and lists
  // can be recorded on different threads. The queue argument is unused, as there is one queue
  // family.
  std::unique_ptr<CommandList> CreateCommandList(CommandQueue*) override {
    auto l = std::make_unique<VkCommandListImpl>(*c_);
    VkCommandPoolCreateInfo p{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    p.queueFamilyIndex = c_->family;
    if (vkCreateCommandPool(c_->device, &p, nullptr, &l->pool) != VK_SUCCESS) return nullptr;
    VkCommandBufferAllocateInfo a{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    a.commandPool = l->pool;
    a.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    a.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(c_->device, &a, &l->cmd) != VK_SUCCESS) return nullptr;
    return l;
  }
  std::unique_ptr<Fence> CreateFence() override {
    auto f = std::make_unique<VkFenceImpl>(*c_);
    VkSemaphoreTypeCreateInfo t{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    // The counter starts at 0, the same as last_signalled in the new fence, so the first
    // submission can signal 1.
    t.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    info.pNext = &t;
    if (vkCreateSemaphore(c_->device, &info, nullptr, &f->timeline) != VK_SUCCESS) return nullptr;
    return f;
  }
  std::unique_ptr<Semaphore> CreateSemaphore() override {
    auto s = std::make_unique<VkSemaphoreImpl>(*c_);
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    if (vkCreateSemaphore(c_->device, &info, nullptr, &s->semaphore) != VK_SUCCESS) return nullptr;
    return s;
  }
  std::unique_ptr<SwapChain> CreateSwapChain(CommandQueue*, WindowHandle window, uint32_t count, Format format,
                                             uint32_t) override {
    // volk leaves an entry point it could not load as a null pointer, so this also covers an
    // interface created without the surface extensions.
    if (!vkCreateXlibSurfaceKHR || !vkCreateSwapchainKHR || !window.sdl_window) return nullptr;
    SDL_SysWMinfo wm;
    // SDL compares this version with its own before filling the structure, so it has to be set
    // before the call below.
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.sdl_window), &wm) || wm.subsystem != SDL_SYSWM_X11) {
      log()->warn("Vulkan swap chain: the window is not an X11 window");
      return nullptr;
    }
    auto s = std::make_unique<VkSwapChainImpl>(*c_, format, count);
    VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
    info.dpy = wm.info.x11.display;
    info.window = wm.info.x11.window;
    if (vkCreateXlibSurfaceKHR(c_->instance, &info, nullptr, &s->surface) != VK_SUCCESS) return nullptr;
    // A queue family able to draw need not be able to present to this surface, so that is asked
    // before a swap chain is made.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(c_->physical, c_->family, s->surface, &supported);
    if (!supported) return nullptr;
    // Makes the first chain. It also fails when the window has no area at this moment, in which
    // case no object is returned.
    if (!s->Resize()) return nullptr;
    return s;
  }
  std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& d) override {
    auto b = std::make_unique<VkBufferImpl>(*c_, d);
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan forbids empty buffers, so a size of 0 becomes 4. The description kept by the object
    // still has the size asked for.
    info.size = std::max<uint64_t>(d.size, 4);
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (d.usage & buffer_usage::kVertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (d.usage & buffer_usage::kIndex) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (d.usage & buffer_usage::kConstant) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (d.usage & buffer_usage::kStorage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    // The usage bit must be present at creation for vkGetBufferDeviceAddress to be allowed on the
    // buffer below.
    if (d.usage & buffer_usage::kDeviceAddress) info.usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(c_->device, &info, nullptr, &b->buffer) != VK_SUCCESS) return nullptr;
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(c_->device, b->buffer, &req);
    // What the memory must have and what would merely be better. Default buffers prefer
    // device-local memory; upload and readback must be visible to the CPU and coherent, and
    // readback prefers cached memory because uncached reads are slow.
    VkMemoryPropertyFlags required = 0, preferred = 0;
    switch (d.heap) {
      case HeapType::kDefault: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
      case HeapType::kUpload:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
      case HeapType::kReadback:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    }
    b->allocation = c_->memory->Allocate(req, required, preferred);
    if (!b->allocation) {
      log()->error("Vulkan: no memory for a buffer of {} bytes", d.size);
      return nullptr;
    }
    // Memory must be bound before the address is asked for, as the address depends on where the
    // buffer lies.
    vkBindBufferMemory(c_->device, b->buffer, b->allocation.memory, b->allocation.offset);
    if (d.usage & buffer_usage::kDeviceAddress) {
      VkBufferDeviceAddressInfo a{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
      a.buffer = b->buffer;
      b->address = vkGetBufferDeviceAddress(c_->device, &a);
    }
    return b;
  }
  struct SharedImport {
    int fd;
    uint64_t size;
  };
  struct SharedTexture final : VkTextureImpl {
    using VkTextureImpl::VkTextureImpl;
    // The size really allocated, which the importing side has to repeat. It can exceed width times
    // height times texel size because of tiling and alignment.
    uint64_t allocation_size = 0;
  };
  // A 2D texture in a dedicated allocation of its own, exported (no import)
  // or over imported memory.
  std::unique_ptr<SharedTexture> shared_texture(const TextureDesc& d, const SharedImport* import) {
    // Each early return below destroys this object, and its destructor skips the handles that are
    // still null, so no failure path needs cleanup of its own.
    auto t = std::make_unique<SharedTexture>(c_.get(), d);
    VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
    // The handle type must be declared on the image as well as on the memory, and must be the same
    // for exporter and importer.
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
    if (info.format == VK_FORMAT_UNDEFINED || vkCreateImage(c_->device, &info, nullptr, &t->image) != VK_SUCCESS)
      return nullptr;
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(c_->device, t->image, &req);
    // Memory smaller than the image needs cannot be bound to it, so a short import is turned away
    // before the descriptor changes hands.
    if (import && import->size < req.size) return nullptr;
    int type = -1;
    VkPhysicalDeviceMemoryProperties mem{};
    vkGetPhysicalDeviceMemoryProperties(c_->physical, &mem);
    // The lowest type the image allows, device-local where one is.
    for (uint32_t i = 0; i < mem.memoryTypeCount && type < 0; ++i)
      if ((req.memoryTypeBits & (1u << i)) && (mem.memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT))
        type = int(i);
    // Reached with type still -1 when no device-local type fits. If memoryTypeBits is 6, types 1
    // and 2 are candidates and type 1 is taken.
    for (uint32_t i = 0; i < mem.memoryTypeCount && type < 0; ++i)
      if (req.memoryTypeBits & (1u << i)) type = int(i);
    if (type < 0) return nullptr;
    // Part of the chain on both paths, so that exporter and importer each describe an allocation
    // that belongs to one image.
    VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    dedicated.image = t->image;
    VkExportMemoryAllocateInfo exported{VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO};
    exported.pNext = &dedicated;
    exported.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    VkImportMemoryFdInfoKHR imported{VK_STRUCTURE_TYPE_IMPORT_MEMORY_FD_INFO_KHR};
    imported.pNext = &dedicated;
    imported.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    // For an import this is the exporter's figure, not the local requirement, since Vulkan expects
    // the size of the original allocation.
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
  std::unique_ptr<Texture> CreateTexture(const TextureDesc& d) override {
    auto t = std::make_unique<VkTextureImpl>(c_.get(), d);
    bool depth = IsDepthFormat(d.format);
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    // A depth above 1 makes a volume; otherwise it is a 2D image, with array_size as its number of
    // layers.
    info.imageType = d.depth > 1 ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = to_vk(d.format);
    info.extent = {d.width, d.height, d.depth};
    info.mipLevels = d.mip_levels;
    info.arrayLayers = d.array_size;
    // The description's sample count is used as the Vulkan bit directly, so it must be a power of
    // two: 1, 2, 4 and so on. Zero is not a valid bit.
    info.samples = VkSampleCountFlagBits(d.sample_count);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (d.usage & texture_usage::kSampled) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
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
    // Sub-allocated from the shared allocator, so many textures can live in one block of device
    // memory; the offset in the bind call comes from this.
    t->allocation = c_->memory->Allocate(req, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!t->allocation) return nullptr;
    vkBindImageMemory(c_->device, t->image, t->allocation.memory, t->allocation.offset);
    VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    v.image = t->image;
    // Follows the image type: depth 8 gives a 3D view, depth 1 with 6 layers an array view, and
    // anything else a plain 2D view. The shader's declaration has to agree with it.
    v.viewType = d.depth > 1 ? VK_IMAGE_VIEW_TYPE_3D : d.array_size > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    v.format = info.format;
    // The view spans all mips and layers, and shows depth formats through their depth aspect.
    v.subresourceRange = {VkImageAspectFlags(depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
                          d.mip_levels, 0, d.array_size};
    if (vkCreateImageView(c_->device, &v, nullptr, &t->view) != VK_SUCCESS) return nullptr;
    return t;
  }
  // Both sharing functions ask this first, so on a device without the extension they return null
  // instead of calling a missing entry point.
  bool CanShareTextures() const override { return c_->external_memory && vkGetMemoryFdKHR; }
  // Every successful call opens a new descriptor that the caller has to close or hand to an
  // import. The exported memory lives on as long as either side holds it.
  std::unique_ptr<Texture> CreateExportedTexture(const TextureDesc& d, int* fd, uint64_t* size) override {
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
  // On success the descriptor belongs to Vulkan and the caller must not close it. Format, size and
  // usage in d have to repeat what the exporter used.
  std::unique_ptr<Texture> ImportTexture(const TextureDesc& d, int fd, uint64_t size) override {
    if (!CanShareTextures()) return nullptr;
    SharedImport import{fd, size};
    return shared_texture(d, &import);
  }
  std::unique_ptr<Framebuffer> CreateFramebuffer(const FramebufferDesc& d) override {
    return std::make_unique<VkFramebufferImpl>(d);
  }
  // Builds a layout, a pool sized for exactly this one set, and the set itself, and records the
  // ranges for later slot lookup.
  std::unique_ptr<DescriptorSet> CreateDescriptorSet(const DescriptorSetDesc& d) override {
    auto s = std::make_unique<VkDescriptorSetImpl>(*c_);
    s->layout = make_set_layout(*c_, d);
    std::vector<VkDescriptorPoolSize> sizes;
    for (uint32_t i = 0; i < d.range_count; ++i) {
      // Vulkan does not accept a pool size of zero descriptors, so a range capped to 0 still
      // reserves one.
      sizes.push_back({to_vk(d.ranges[i].type), std::max(c_->cap(d.ranges[i]), 1u)});
      s->range_counts.push_back(d.ranges[i].count);
      s->range_caps.push_back(c_->cap(d.ranges[i]));
      s->range_types.push_back(to_vk(d.ranges[i].type));
    }
    VkDescriptorPoolCreateInfo p{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Sets whose layout uses update-after-bind must come from a pool with this flag; ordinary
    // layouts may be allocated from it too.
    if (c_->after_bind) p.flags = VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    p.maxSets = 1;
    p.poolSizeCount = uint32_t(sizes.size());
    p.pPoolSizes = sizes.data();
    if (vkCreateDescriptorPool(c_->device, &p, nullptr, &s->pool) != VK_SUCCESS) return nullptr;
    VkDescriptorSetAllocateInfo a{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    a.descriptorPool = s->pool;
    a.descriptorSetCount = 1;
    a.pSetLayouts = &s->layout;
    if (vkAllocateDescriptorSets(c_->device, &a, &s->set) != VK_SUCCESS) return nullptr;
    // Every sampler slot starts valid: some drivers read the whole set when it is bound.
    uint32_t slot = 0;
    for (uint32_t i = 0; i < d.range_count; ++i) {
      if (d.ranges[i].type == DescriptorType::kSampler && !d.ranges[i].immutable_samplers) {
        // Made on first need and shared by all sets of this device. Should its creation fail,
        // SetSampler ignores the null pointer and the slots stay unwritten.
        if (!default_sampler_) default_sampler_ = CreateSampler({});
        for (uint32_t k = 0; k < d.ranges[i].count; ++k) s->SetSampler(slot + k, default_sampler_.get());
      }
      // Advances by the requested count, the same numbering that locate uses, so the next range's
      // first slot is right even when this range was capped.
      slot += d.ranges[i].count;
    }
    return s;
  }
  // Tells callers how many slots of a range are real, so they need not fill ones that would be
  // ignored.
  uint32_t DescriptorCount(const DescriptorRange& range) const override { return c_->cap(range); }
  // Collects set layouts, push-constant ranges and specialisation values. The values are applied
  // later, when a pipeline is created with this layout.
  std::unique_ptr<PipelineLayout> CreatePipelineLayout(const PipelineLayoutDesc& d) override {
    auto l = std::make_unique<VkPipelineLayoutImpl>(*c_);
    for (uint32_t i = 0; i < d.set_count; ++i) l->set_layouts.push_back(make_set_layout(*c_, d.sets[i]));
    std::vector<VkPushConstantRange> push;
    for (uint32_t i = 0; i < d.push_constant_count; ++i) {
      const auto& r = d.push_constant_ranges[i];
      push.push_back({to_vk_stages(r.stages), r.offset, r.size});
      l->push_stages |= to_vk_stages(r.stages);
    }
    for (uint32_t i = 0; i < d.specialisation_count; ++i) {
      // Each constant takes four bytes at its own position: the third entry has offset 8, and
      // three entries make a dataSize of 12.
      l->spec_entries.push_back({d.specialisation[i].id, uint32_t(4 * i), 4});
      l->spec_values.push_back(d.specialisation[i].value);
    }
    // The pointers are taken after the loop because push_back may move the vectors' storage. The
    // object itself lives on the heap and is not moved when it is returned.
    l->spec_info.mapEntryCount = uint32_t(l->spec_entries.size());
    l->spec_info.pMapEntries = l->spec_entries.data();
    l->spec_info.dataSize = 4 * l->spec_values.size();
    l->spec_info.pData = l->spec_values.data();
    // Root descriptors have no Vulkan form; callers bind buffers through sets.
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = uint32_t(l->set_layouts.size());
    info.pSetLayouts = l->set_layouts.data();
    info.pushConstantRangeCount = uint32_t(push.size());
    info.pPushConstantRanges = push.data();
    if (vkCreatePipelineLayout(c_->device, &info, nullptr, &l->layout) != VK_SUCCESS) return nullptr;
    return l;
  }
  std::unique_ptr<Shader> CreateShader(std::span<const uint8_t> code, const char* entry, ShaderFormat format) override {
    // SPIR-V is a stream of 32-bit words, so a size that is not a multiple of 4 cannot be a
    // module.
    if (format != ShaderFormat::kSpirv || code.empty() || code.size() % 4) return nullptr;
    auto s = std::make_unique<VkShaderImpl>(*c_);
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.size();
    info.pCode = reinterpret_cast<const uint32_t*>(code.data());
    if (vkCreateShaderModule(c_->device, &info, nullptr, &s->module) != VK_SUCCESS) return nullptr;
    s->entry = entry ? entry : "main";
    return s;
  }
  std::unique_ptr<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& d) override;
  // The graphics counterpart needs its state structures filled in; here the shader stage and the
  // layout are all there is.
  std::unique_ptr<Pipeline> CreateComputePipeline(const ComputePipelineDesc& d) override {
    if (!d.layout || !d.shader) return nullptr;
    auto p = std::make_unique<VkPipelineImpl>(*c_);
    p->bind_point = VK_PIPELINE_BIND_POINT_COMPUTE;
    auto* sh = static_cast<const VkShaderImpl*>(d.shader);
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = sh->module;
    info.stage.pName = sh->entry.c_str();
    // Null when the layout carries no constants, in which case the shader keeps the defaults
    // compiled into it.
    info.stage.pSpecializationInfo = lay(d.layout)->specialisation();
    info.layout = lay(d.layout)->layout;
    if (vkCreateComputePipelines(c_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline) != VK_SUCCESS)
      return nullptr;
    return p;
  }
  // Also makes the default sampler for new descriptor sets, from a default-constructed
  // description.
  std::unique_ptr<Sampler> CreateSampler(const SamplerDesc& d) override {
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
    // Caps the upper limit at VK_LOD_CLAMP_NONE, which is 1000, so a description that uses the
    // largest float for no limit still gives a plain value.
    info.maxLod = std::min(d.max_lod, VK_LOD_CLAMP_NONE);
    if (vkCreateSampler(c_->device, &info, nullptr, &s->sampler) != VK_SUCCESS) return nullptr;
    return s;
  }
  std::unique_ptr<QueryPool> CreateQueryPool(uint32_t count) override {
    auto q = std::make_unique<VkQueryPoolImpl>(*c_, count);
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = count;
    if (vkCreateQueryPool(c_->device, &info, nullptr, &q->pool) != VK_SUCCESS) return nullptr;
    // Queries have to be reset before their first use. Doing it from the host spares a command
    // list, and relies on the hostQueryReset feature that make_device insists on.
    vkResetQueryPool(c_->device, q->pool, 0, count);
    return q;
  }
  void WaitIdle() override { c_->note(vkDeviceWaitIdle(c_->device)); }
  // Stays true once any noted call has seen the loss; the device then has to be created anew.
  bool Lost() const override { return c_->lost.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<Context> c_;
  DeviceDescription description_;
  // Destroyed by hand in the destructor, since its own destructor calls Vulkan with the device.
  std::unique_ptr<Sampler> default_sampler_;
};

// Gathers the fixed state into local structures that point at each other, so they must all stay
// alive until the create call at the end. Vertex shader and layout are mandatory, the pixel shader
// is not.
std::unique_ptr<Pipeline> VkDeviceImpl::CreateGraphicsPipeline(const GraphicsPipelineDesc& d) {
  if (!d.layout || !d.vertex) return nullptr;
  auto p = std::make_unique<VkPipelineImpl>(*c_);
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  for (auto [shader, stage] : {std::pair{d.vertex, VK_SHADER_STAGE_VERTEX_BIT}, {d.pixel, VK_SHADER_STAGE_FRAGMENT_BIT}}) {
    // Without a pixel shader the pipeline has a vertex stage alone, which suits depth-only
    // drawing.
    if (!shader) continue;
    auto* sh = static_cast<const VkShaderImpl*>(shader);
    VkPipelineShaderStageCreateInfo s{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    s.stage = stage;
    s.module = sh->module;
    s.pName = sh->entry.c_str();
    s.pSpecializationInfo = lay(d.layout)->specialisation();
    stages.push_back(s);
  }
  std::vector<VkVertexInputBindingDescription> bindings;
  // Vertex data advances per vertex for each binding; per-instance buffers are not expressed here.
  for (const auto& b : d.bindings) bindings.push_back({b.binding, b.stride, VK_VERTEX_INPUT_RATE_VERTEX});
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (const auto& a : d.attributes) attributes.push_back({a.location, a.binding, to_vk(a.format), a.offset});
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = uint32_t(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  vi.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  static constexpr VkPrimitiveTopology kTopologies[] = {
      VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP};
  // The table is indexed by the enumeration's value, so its order must match the topology
  // enumeration, and a new value needs an entry here.
  ia.topology = kTopologies[uint32_t(d.topology)];
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Just the counts are fixed: the rectangles come from SetViewports and SetScissors, as both are
  // listed as dynamic state below.
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // Back-face culling wins if both flags are set.
  rs.cullMode = d.cull_back ? VK_CULL_MODE_BACK_BIT : d.cull_front ? VK_CULL_MODE_FRONT_BIT : VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  // Has to equal the sample count of the attachments drawn to. A count of 0 is treated as 1.
  ms.rasterizationSamples = VkSampleCountFlagBits(std::max(d.sample_count, 1u));
  ms.alphaToCoverageEnable = d.alpha_to_coverage;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = d.depth_test;
  ds.depthWriteEnable = d.depth_write;
  ds.depthCompareOp = VkCompareOp(d.depth_compare);  // same order as VkCompareOp
  // One entry per colour attachment, all filled with the same state. The device is created without
  // independentBlend, and Vulkan then requires the entries to be identical.
  std::vector<VkPipelineColorBlendAttachmentState> blends(d.colour_formats.size());
  for (auto& b : blends) {
    b.blendEnable = d.blend.enable;
    b.srcColorBlendFactor = to_vk(d.blend.src_colour);
    b.dstColorBlendFactor = to_vk(d.blend.dst_colour);
    b.colorBlendOp = to_vk(d.blend.colour_op);
    b.srcAlphaBlendFactor = to_vk(d.blend.src_alpha);
    b.dstAlphaBlendFactor = to_vk(d.blend.dst_alpha);
    b.alphaBlendOp = to_vk(d.blend.alpha_op);
    b.colorWriteMask = d.blend.write_mask;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = uint32_t(blends.size());
  cb.pAttachments = blends.data();
  VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = 2;
  dyn.pDynamicStates = dynamic;
  std::vector<VkFormat> colour;
  for (auto f : d.colour_formats) colour.push_back(to_vk(f));
  // Takes the place of a render pass: the formats listed must match those of the framebuffer bound
  // when the pipeline draws.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = uint32_t(colour.size());
  rendering.pColorAttachmentFormats = colour.data();
  // A format that to_vk does not know becomes undefined, which declares a pipeline without a depth
  // attachment.
  rendering.depthAttachmentFormat = to_vk(d.depth_format);
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = uint32_t(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vi;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dyn;
  info.layout = lay(d.layout)->layout;
  if (vkCreateGraphicsPipelines(c_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline) != VK_SUCCESS)
    return nullptr;
  return p;
}

// Called by Vulkan, on whichever thread made the call that caused the message. user is the address
// of the interface's sink_, handed over in Init.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT,
                                             const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* sink = static_cast<std::function<void(const std::string&)>*>(user);
  std::string text = data && data->pMessage ? data->pMessage : "";
  // The loader's own notices (a layer turned on from the environment, say)
  // come through the same messenger but are not the layers' findings.
  if (data && data->pMessageIdName && std::strcmp(data->pMessageIdName, "Loader Message") == 0) {
    log()->info("Vulkan loader: {}", text);
    // False lets the Vulkan call that raised the message carry on; true would abort it.
    return VK_FALSE;
  }
  log()->error("Vulkan validation: {}", text);
  // The sink may be an empty function when no callback was given, and calling that would throw.
  if (sink && *sink) (*sink)(text);
  return VK_FALSE;
}

// Owns the instance and the list of physical devices, and makes logical devices from it. Init must
// succeed before the other methods are of use. Devices keep the raw instance handle, so the
// interface must outlive them.
class VkInterfaceImpl final : public RenderInterface {
 public:
  ~VkInterfaceImpl() override {
    // The messenger belongs to the instance and goes first. sink_ is still alive here, as members
    // are destroyed after this body, so messages raised during the teardown can be delivered.
    if (messenger_) vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
  }
  bool Init(const VulkanOptions& options) {
    // Stored before the instance is made, because messages may arrive during vkCreateInstance
    // itself.
    sink_ = options.on_validation_message;
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    auto has = [&](const char* name) {
      return std::any_of(available.begin(), available.end(),
                         [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
    };
    std::vector<const char*> extensions;
    // Both extensions or neither: the Xlib one depends on the general one. surfaces_ later decides
    // whether devices get the swap-chain extension.
    if (options.surfaces && has(VK_KHR_SURFACE_EXTENSION_NAME) && has(VK_KHR_XLIB_SURFACE_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
      extensions.push_back(VK_KHR_XLIB_SURFACE_EXTENSION_NAME);
      surfaces_ = true;
    }
    std::vector<const char*> layers;
    if (options.validation) {
      // Not checked for beforehand: if the layer is not installed, creating the instance fails and
      // Init returns false.
      layers.push_back("VK_LAYER_KHRONOS_validation");
      if (has(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Tamberlyn Q88";
    app.apiVersion = VK_API_VERSION_1_3;
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger.pfnUserCallback = debug_message;
    messenger.pUserData = &sink_;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    bool debug_utils = options.validation && has(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // Chaining the messenger here covers the creation and destruction of the instance, which the
    // messenger object made below cannot see.
    if (debug_utils) info.pNext = &messenger;
    VkResult r = vkCreateInstance(&info, nullptr, &instance_);
    if (r != VK_SUCCESS) {
      log()->error("Vulkan: no instance ({}{})", int(r), options.validation ? ", validation layer requested" : "");
      return false;
    }
    // Loads the instance's entry points. The calls after this line go through pointers that are
    // not set until now.
    volkLoadInstance(instance_);
    if (debug_utils) vkCreateDebugUtilsMessengerEXT(instance_, &messenger, nullptr, &messenger_);
    uint32_t n = 0;
    // The usual two calls: the first gives the number, the second fills the list. Finding no
    // device is not an error here; CreateDevice reports it.
    vkEnumeratePhysicalDevices(instance_, &n, nullptr);
    physical_.resize(n);
    vkEnumeratePhysicalDevices(instance_, &n, physical_.data());
    return true;
  }
  // The names follow the order of physical_, and CreateDevice relies on sharing those indices.
  std::vector<std::string> DeviceNames() const override {
    std::vector<std::string> names;
    for (auto p : physical_) {
      VkPhysicalDeviceProperties props;
      vkGetPhysicalDeviceProperties(p, &props);
      names.push_back(props.deviceName);
    }
    return names;
  }
  // The preferred name is a wish, not a demand: if it is unknown or its device cannot be used, the
  // others are tried in turn.
  std::unique_ptr<Device> CreateDevice(const std::string& preferred) override {
    auto names = DeviceNames();
    std::vector<size_t> order;
    for (size_t i = 0; i < names.size(); ++i)
      if (!preferred.empty() && names[i] == preferred) order.push_back(i);
    // Appends whatever was not matched by name. For devices A, B and C with B preferred, the order
    // becomes 1, 0, 2; with no preference it is 0, 1, 2.
    for (size_t i = 0; i < names.size(); ++i)
      if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    for (size_t i : order) {
      if (auto device = make_device(physical_[i])) return device;
    }
    log()->error("Vulkan: no usable device among {}", names.size());
    return nullptr;
  }

 private:
  // Checks one physical device against what the back end needs and creates a logical device from
  // it. Null means unsuitable, and CreateDevice moves on to the next.
  std::unique_ptr<Device> make_device(VkPhysicalDevice physical) {
    auto c = std::make_unique<Context>();
    c->instance = instance_;
    c->physical = physical;
    vkGetPhysicalDeviceProperties(physical, &c->properties);
    // Packed versions compare as plain integers, the major number in the higher bits, so 1.2 with
    // any patch is below 1.3. The check comes before the 1.3 feature structure is used.
    if (c->properties.apiVersion < VK_API_VERSION_1_3) {
      log()->warn("Vulkan: {} offers only Vulkan {}.{}", c->properties.deviceName,
                  VK_API_VERSION_MAJOR(c->properties.apiVersion), VK_API_VERSION_MINOR(c->properties.apiVersion));
      return nullptr;
    }
    uint32_t n = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, nullptr);
    std::vector<VkQueueFamilyProperties> families(n);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, families.data());
    int family = -1;
    // Takes the first family that can draw, compute and write timestamps. Zero valid bits means
    // the family has no timestamps. One queue then serves everything, copies included.
    for (uint32_t i = 0; i < n; ++i) {
      if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
              (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT) &&
          families[i].timestampValidBits) {
        family = int(i);
        break;
      }
    }
    if (family < 0) return nullptr;
    c->family = uint32_t(family);
    uint32_t ext_count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
    std::vector<VkExtensionProperties> available(ext_count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, available.data());
    std::vector<const char*> extensions;
    for (const auto& e : available) {
      if (surfaces_ && std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
      // Frame pictures shared with another device.
      if (std::strcmp(e.extensionName, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME) == 0) {
        extensions.push_back(VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
        // Set together with the request, so the flag is true exactly when the extension is in the
        // list given to vkCreateDevice.
        c->external_memory = true;
      }
    }

    // Filled in by the query below with what the device supports. The structures named e12 and e13
    // further down are the ones that say what to switch on.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f12.pNext = &f13;
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    supported.pNext = &f12;
    vkGetPhysicalDeviceFeatures2(physical, &supported);
    // These four are used without any fallback: rendering without render passes, fences, the
    // host-side reset of query pools, and buffer addresses.
    if (!f13.dynamicRendering || !f12.timelineSemaphore || !f12.hostQueryReset || !f12.bufferDeviceAddress) {
      log()->warn("Vulkan: {} lacks a needed feature (dynamic rendering {}, timeline semaphores {}, host query reset {}, "
                  "buffer addresses {})",
                  c->properties.deviceName, f13.dynamicRendering, f12.timelineSemaphore, f12.hostQueryReset,
                  f12.bufferDeviceAddress);
      return nullptr;
    }
    // All three or none, since make_set_layout sets the three matching flags together.
    c->after_bind = f12.descriptorBindingSampledImageUpdateAfterBind && f12.descriptorBindingPartiallyBound &&
                    f12.descriptorBindingUpdateUnusedWhilePending;
    if (c->after_bind) {
      VkPhysicalDeviceVulkan12Properties p12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
      VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
      p2.pNext = &p12;
      vkGetPhysicalDeviceProperties2(physical, &p2);
      // The lower of the per-stage and per-set limits, shared among four sets: limits of 1000000
      // and 500000 give 125000 textures per range.
      c->texture_cap = std::min(p12.maxPerStageDescriptorUpdateAfterBindSampledImages,
                                p12.maxDescriptorSetUpdateAfterBindSampledImages) / 4;
      c->sampler_cap = std::min(p12.maxPerStageDescriptorUpdateAfterBindSamplers,
                                p12.maxDescriptorSetUpdateAfterBindSamplers);
    } else {
      const auto& l = c->properties.limits;
      // The ordinary limits may be far smaller: with 16 per stage and 96 per set, each range gets
      // 16 / 4 = 4 textures.
      c->texture_cap = std::min(l.maxPerStageDescriptorSampledImages, l.maxDescriptorSetSampledImages) / 4;
      c->sampler_cap = std::min(l.maxPerStageDescriptorSamplers, l.maxDescriptorSetSamplers);
    }
    VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    e13.dynamicRendering = VK_TRUE;
    // Translated vertex shaders write every interpolator; a pixel shader
    // reads only those it uses.
    e13.maintenance4 = f13.maintenance4;
    VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    e12.pNext = &e13;
    e12.timelineSemaphore = VK_TRUE;
    e12.hostQueryReset = VK_TRUE;
    e12.bufferDeviceAddress = VK_TRUE;
    // Enabled exactly when after_bind is set, so the layouts and pools that depend on it stay
    // valid.
    e12.descriptorBindingSampledImageUpdateAfterBind = c->after_bind;
    e12.descriptorBindingPartiallyBound = c->after_bind;
    e12.descriptorBindingUpdateUnusedWhilePending = c->after_bind;
    VkPhysicalDeviceFeatures2 enabled{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    enabled.pNext = &e12;
    // Asked for only where supported, because requesting a feature the device lacks makes
    // vkCreateDevice fail.
    enabled.features.textureCompressionBC = supported.features.textureCompressionBC;
    c->bc_textures = supported.features.textureCompressionBC;
    // Shaders pick a draw's textures from the table by an index they read.
    enabled.features.shaderSampledImageArrayDynamicIndexing = supported.features.shaderSampledImageArrayDynamicIndexing;
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = c->family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &enabled;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    // On failure the context is simply dropped; nothing in it needs releasing yet.
    if (vkCreateDevice(physical, &info, nullptr, &c->device) != VK_SUCCESS) return nullptr;
    vkGetDeviceQueue(c->device, c->family, 0, &c->queue);
    // Needs the finished device, so it comes last before the context passes to VkDeviceImpl, which
    // from then on destroys both.
    c->memory = std::make_unique<MemoryAllocator>(physical, c->device, true);
    return std::make_unique<VkDeviceImpl>(std::move(c));
  }

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  std::vector<VkPhysicalDevice> physical_;
  bool surfaces_ = false;
  // The messenger holds this member's address, so the interface must stay where it was created.
  std::function<void(const std::string&)> sink_;
};

}  // namespace

std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanOptions& options) {
  // Runs once per process, even with several threads calling, and the result is kept: after a
  // failure, later calls fail too without trying again.
  static const VkResult loaded = volkInitialize();
  if (loaded != VK_SUCCESS) {
    log()->error("Vulkan: the loader library is not installed");
    return nullptr;
  }
  auto vulkan = std::make_unique<VkInterfaceImpl>();
  // The destructor copes with a partly finished Init, as it checks each handle before destroying
  // it.
  if (!vulkan->Init(options)) return nullptr;
  return vulkan;
}

// Lends out the raw handles for code that calls Vulkan directly. They still belong to the device
// and must not be destroyed by the caller.
VulkanHandles GetVulkanHandles(Device* device, CommandQueue*) {
  auto* d = dynamic_cast<VkDeviceImpl*>(device);
  // The checked cast gives null for a null pointer or for a device of another back end, and the
  // result is then a value-initialised structure.
  if (!d) return {};
  auto& c = d->context();
  return {c.instance, c.physical, c.device, c.queue, c.family};
}

}  // namespace rex::render
