#pragma once
// The Vulkan back end's objects, shared by its files: one file per kind of
// object (instance and device, buffers, textures, descriptors, pipelines,
// command recording and submission, swap chains). Recording follows the
// interface's model: textures carry their current layout, a framebuffer is
// bound with SetFramebuffer and rendering (dynamic rendering) is begun lazily
// by the first clear or draw and ended by anything that may not run inside
// it. Fences are timeline semaphores, so one fence can be signalled by many
// submissions.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "rex/logging.h"
#include "rex/render/render.h"
#include "vk_memory.h"
#include <volk.h>

namespace rex::render::vk {

inline auto log() { return rex::GetLogger("gpu"); }

VkFormat to_vk(Format f);
VkBlendFactor to_vk(BlendFactor f);
VkBlendOp to_vk(BlendOp op);
VkImageLayout to_vk(TextureLayout l, bool depth);
VkShaderStageFlags to_vk_stages(uint32_t stages);
VkDescriptorType to_vk(DescriptorType t);

struct Context {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  uint32_t family = 0;
  VkQueue queue = VK_NULL_HANDLE;
  std::unique_ptr<MemoryAllocator> memory;
  VkPhysicalDeviceProperties properties{};
  // Descriptor tables: update-after-bind where the driver has it, else cut
  // down to the driver's limits (room for four texture sets and one sampler
  // set per layout); slots past the cut are ignored.
  bool after_bind = false;
  bool external_memory = false;  // VK_KHR_external_memory_fd is on
  bool bc_textures = false;      // textureCompressionBC is on
  uint32_t multi_draw = 0;       // VK_EXT_multi_draw's most draws a call, 0 without it
  uint32_t texture_cap = 0, sampler_cap = 0;
  // Set by any call that the driver answers with a lost device.
  std::atomic<bool> lost{false};
  VkResult note(VkResult r) {
    if (r == VK_ERROR_DEVICE_LOST) lost.store(true, std::memory_order_relaxed);
    return r;
  }
  uint32_t cap(const DescriptorRange& r) const {
    if (r.type == DescriptorType::kTexture) return std::min(r.count, texture_cap);
    if (r.type == DescriptorType::kSampler && !r.immutable_samplers) return std::min(r.count, sampler_cap);
    return r.count;
  }
};

class VkBufferImpl final : public Buffer {
 public:
  VkBufferImpl(Context& c, const BufferDesc& d) : Buffer(d), c_(c) {}
  ~VkBufferImpl() override {
    if (buffer) vkDestroyBuffer(c_.device, buffer, nullptr);
    c_.memory->Free(allocation);
  }
  void* Map() override { return allocation.mapped; }
  void Unmap() override {}
  uint64_t DeviceAddress() const override { return address; }

  Context& c_;
  VkBuffer buffer = VK_NULL_HANDLE;
  Allocation allocation;
  uint64_t address = 0;
};

class VkTextureImpl : public Texture {
 public:
  VkTextureImpl(Context* c, const TextureDesc& d) : Texture(d), c_(c) {}
  ~VkTextureImpl() override {
    if (!c_) return;  // swap-chain images belong to the swap chain
    if (view) vkDestroyImageView(c_->device, view, nullptr);
    if (image) vkDestroyImage(c_->device, image, nullptr);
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
  mutable VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

inline const VkTextureImpl* tex(const Texture* t) { return static_cast<const VkTextureImpl*>(t); }
inline const VkBufferImpl* buf(const Buffer* b) { return static_cast<const VkBufferImpl*>(b); }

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

VkDescriptorSetLayout make_set_layout(Context& c, const DescriptorSetDesc& d);

class VkDescriptorSetImpl final : public DescriptorSet {
 public:
  VkDescriptorSetImpl(Context& c) : c_(c) {}
  ~VkDescriptorSetImpl() override {
    if (pool) vkDestroyDescriptorPool(c_.device, pool, nullptr);
    if (layout) vkDestroyDescriptorSetLayout(c_.device, layout, nullptr);
  }
  // Slot -> (binding, array element).
  bool locate(uint32_t slot, uint32_t* binding, uint32_t* element) const;
  void SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout_wanted) override;
  void SetSampler(uint32_t slot, const Sampler* sampler) override;
  void SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) override;
  Context& c_;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  std::vector<uint32_t> range_counts, range_caps;
  std::vector<VkDescriptorType> range_types;
};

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
  VkShaderStageFlags push_stages = 0;
  // Per set: the ranges of a pushed set (none for a bound one), in slot order.
  struct PushRange {
    VkDescriptorType type;
    uint32_t count, cap;
  };
  std::vector<std::vector<PushRange>> push_ranges;
  std::vector<VkSpecializationMapEntry> spec_entries;
  std::vector<uint32_t> spec_values;
  VkSpecializationInfo spec_info{};
};
inline const VkPipelineLayoutImpl* lay(const PipelineLayout* l) { return static_cast<const VkPipelineLayoutImpl*>(l); }

class VkShaderImpl final : public Shader {
 public:
  VkShaderImpl(Context& c) : c_(c) {}
  ~VkShaderImpl() override { vkDestroyShaderModule(c_.device, module, nullptr); }
  Context& c_;
  VkShaderModule module = VK_NULL_HANDLE;
  std::string entry;
};

class VkPipelineImpl final : public Pipeline {
 public:
  VkPipelineImpl(Context& c) : c_(c) {}
  ~VkPipelineImpl() override { vkDestroyPipeline(c_.device, pipeline, nullptr); }
  Context& c_;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipelineBindPoint bind_point = VK_PIPELINE_BIND_POINT_GRAPHICS;
  uint32_t vertex_stride = 0;  // of its one vertex binding, 0 with none or several
};

class VkFenceImpl final : public Fence {
 public:
  VkFenceImpl(Context& c) : c_(c) {}
  ~VkFenceImpl() override { vkDestroySemaphore(c_.device, timeline, nullptr); }
  Context& c_;
  VkSemaphore timeline = VK_NULL_HANDLE;
  uint64_t last_signalled = 0;
};

class VkSemaphoreImpl final : public Semaphore {
 public:
  VkSemaphoreImpl(Context& c) : c_(c) {}
  ~VkSemaphoreImpl() override { vkDestroySemaphore(c_.device, semaphore, nullptr); }
  Context& c_;
  VkSemaphore semaphore = VK_NULL_HANDLE;
};

class VkDeviceImpl final : public Device {
 public:
  explicit VkDeviceImpl(std::unique_ptr<Context> c);
  ~VkDeviceImpl() override;
  Context& context() { return *c_; }

  const DeviceDescription& Description() const override { return description_; }
  uint32_t SampleCountsSupported(Format format) const override;
  bool SupportsSampledFormat(Format format) const override;
  std::unique_ptr<CommandQueue> CreateCommandQueue() override;
  std::unique_ptr<CommandList> CreateCommandList(CommandQueue*) override;
  std::unique_ptr<Fence> CreateFence() override;
  std::unique_ptr<Semaphore> CreateSemaphore() override;
  std::unique_ptr<SwapChain> CreateSwapChain(CommandQueue*, WindowHandle window, uint32_t count, Format format,
                                             uint32_t) override;
  std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& d) override;
  struct SharedImport {
    int fd;
    uint64_t size;
  };
  struct SharedTexture final : VkTextureImpl {
    using VkTextureImpl::VkTextureImpl;
    uint64_t allocation_size = 0;
  };
  // A 2D texture in a dedicated allocation of its own, exported (no import)
  // or over imported memory.
  std::unique_ptr<SharedTexture> shared_texture(const TextureDesc& d, const SharedImport* import);
  std::unique_ptr<Texture> CreateTexture(const TextureDesc& d) override;
  bool CanShareTextures() const override;
  std::unique_ptr<Texture> CreateExportedTexture(const TextureDesc& d, int* fd, uint64_t* size) override;
  std::unique_ptr<Texture> ImportTexture(const TextureDesc& d, int fd, uint64_t size) override;
  std::unique_ptr<Framebuffer> CreateFramebuffer(const FramebufferDesc& d) override;
  std::unique_ptr<DescriptorSet> CreateDescriptorSet(const DescriptorSetDesc& d) override;
  uint32_t DescriptorCount(const DescriptorRange& range) const override;
  std::unique_ptr<PipelineLayout> CreatePipelineLayout(const PipelineLayoutDesc& d) override;
  std::unique_ptr<Shader> CreateShader(std::span<const uint8_t> code, const char* entry, ShaderFormat format) override;
  std::unique_ptr<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& d) override;
  std::unique_ptr<Pipeline> CreateComputePipeline(const ComputePipelineDesc& d) override;
  std::unique_ptr<Sampler> CreateSampler(const SamplerDesc& d) override;
  std::unique_ptr<QueryPool> CreateQueryPool(uint32_t count) override;
  void WaitIdle() override;
  bool Lost() const override;

 private:
  std::unique_ptr<Context> c_;
  DeviceDescription description_;
  std::unique_ptr<Sampler> default_sampler_;
};

}  // namespace rex::render::vk
