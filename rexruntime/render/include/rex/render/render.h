#pragma once
// The render interface the native renderer records GPU work through: one
// interface object per API, devices, queues, command lists, fences and
// semaphores, swap chains, resources and their views. Back ends: Vulkan
// (rex/render/vulkan.h) and a null back end that records every call
// (rex/render/null.h) for tests.
//
// Objects are owned by unique_ptr and must be released before the device that
// made them. Creation returns null on failure; the back end logs why.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rex::render {

enum class Format : uint32_t {
  kUnknown,
  kB8G8R8A8Unorm,
  kR8G8B8A8Unorm,
  kD32Float,
  kR32Typeless,  // depth that is also read as a float texture
  kR32Float,
  kBC1Unorm,
  kBC2Unorm,
  kBC3Unorm,
  // Vertex input formats.
  kR8G8B8A8Snorm,
  kR8G8B8A8Uint,
  kR16G16Unorm,
  kR16G16Snorm,
  kR16G16B16A16Unorm,
  kR16G16B16A16Snorm,
  kR16G16Float,
  kR16G16B16A16Float,
  kR32G32Float,
  kR32G32B32Float,
  kR32G32B32A32Float,
  kR32Uint,
  kR32G32B32A32Uint,
  kR10G10B10A2Unorm,  // red in the low bits
};
uint32_t FormatBytesPerTexel(Format format);  // 0 for block-compressed formats
bool IsDepthFormat(Format format);

enum class HeapType : uint32_t { kDefault, kUpload, kReadback };

namespace buffer_usage {
inline constexpr uint32_t kVertex = 1;
inline constexpr uint32_t kIndex = 2;
inline constexpr uint32_t kConstant = 4;
inline constexpr uint32_t kStorage = 8;
inline constexpr uint32_t kDeviceAddress = 16;
}  // namespace buffer_usage

namespace texture_usage {
inline constexpr uint32_t kSampled = 1;
inline constexpr uint32_t kRenderTarget = 2;
inline constexpr uint32_t kDepthTarget = 4;
inline constexpr uint32_t kStorage = 8;
}  // namespace texture_usage

enum class TextureLayout : uint32_t {
  kUndefined,
  kGeneral,
  kColorWrite,
  kDepthWrite,
  kShaderRead,
  kCopySource,
  kCopyDest,
  kResolveSource,
  kResolveDest,
  kPresent,
};

enum class ShaderFormat : uint32_t { kSpirv, kDxil };
namespace shader_stage {
inline constexpr uint32_t kVertex = 1;
inline constexpr uint32_t kPixel = 2;
inline constexpr uint32_t kCompute = 4;
inline constexpr uint32_t kAll = 7;
}  // namespace shader_stage

struct BufferDesc {
  uint64_t size = 0;
  uint32_t usage = 0;  // buffer_usage bits; copies in and out are always allowed
  HeapType heap = HeapType::kDefault;
};

struct TextureDesc {
  uint32_t width = 1, height = 1, depth = 1;
  uint32_t mip_levels = 1, array_size = 1;
  uint32_t sample_count = 1;
  Format format = Format::kUnknown;
  uint32_t usage = texture_usage::kSampled;  // copies in and out are always allowed
};

class Buffer {
 public:
  virtual ~Buffer() = default;
  const BufferDesc& desc() const { return desc_; }
  // Upload and readback buffers only; the pointer stays valid for the
  // buffer's life.
  virtual void* Map() = 0;
  virtual void Unmap() = 0;
  virtual uint64_t DeviceAddress() const = 0;

 protected:
  explicit Buffer(const BufferDesc& desc) : desc_(desc) {}
  BufferDesc desc_;
};

class Texture {
 public:
  virtual ~Texture() = default;
  const TextureDesc& desc() const { return desc_; }

 protected:
  explicit Texture(const TextureDesc& desc) : desc_(desc) {}
  TextureDesc desc_;
};

struct FramebufferDesc {
  std::vector<const Texture*> colour;
  const Texture* depth = nullptr;
};
class Framebuffer {
 public:
  virtual ~Framebuffer() = default;
  const FramebufferDesc& desc() const { return desc_; }
  uint32_t width() const;
  uint32_t height() const;

 protected:
  explicit Framebuffer(FramebufferDesc desc) : desc_(std::move(desc)) {}
  FramebufferDesc desc_;
};

enum class Filter : uint32_t { kNearest, kLinear };
enum class AddressMode : uint32_t { kWrap, kMirror, kClamp, kBorder };
struct SamplerDesc {
  Filter min = Filter::kLinear, mag = Filter::kLinear, mip = Filter::kLinear;
  AddressMode u = AddressMode::kClamp, v = AddressMode::kClamp, w = AddressMode::kClamp;
  float mip_lod_bias = 0.0f;
  uint32_t max_anisotropy = 0;  // 0: off
  float min_lod = 0.0f, max_lod = 3.402823466e38f;
};
class Sampler {
 public:
  virtual ~Sampler() = default;
};

// A storage texture is written by compute shaders in the general layout.
enum class DescriptorType : uint32_t { kTexture, kSampler, kConstantBuffer, kStorageBuffer, kStorageTexture };
struct DescriptorRange {
  DescriptorType type = DescriptorType::kTexture;
  uint32_t count = 0;
  uint32_t binding = 0;
  const Sampler* const* immutable_samplers = nullptr;  // `count` of them, or null
};
struct DescriptorSetDesc {
  const DescriptorRange* ranges = nullptr;
  uint32_t range_count = 0;
  // A set of a pipeline layout whose descriptors a command list pushes
  // (PushGraphicsDescriptors) instead of binding a made set.
  bool push = false;
};
// One pushed descriptor: a texture, or a sampler, at a slot of the set.
struct DescriptorWrite {
  uint32_t slot = 0;
  const Texture* texture = nullptr;
  TextureLayout layout = TextureLayout::kShaderRead;
  const Sampler* sampler = nullptr;
};
class DescriptorSet {
 public:
  virtual ~DescriptorSet() = default;
  // Slot numbers run over all ranges of the set, in range order.
  virtual void SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout) = 0;
  virtual void SetSampler(uint32_t slot, const Sampler* sampler) = 0;
  // A constant or storage buffer range; `size` 0 reaches the buffer's end.
  virtual void SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) = 0;
};

struct PushConstantRange {
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t stages = shader_stage::kAll;
};
// A constant buffer bound by address without a descriptor set.
struct RootDescriptor {
  DescriptorType type = DescriptorType::kConstantBuffer;
  uint32_t shader_register = 0;
  uint32_t register_space = 0;
  uint32_t stages = shader_stage::kAll;
};
// A 32-bit specialisation constant of a shader, by its id.
struct SpecialisationConstant {
  uint32_t id = 0;
  uint32_t value = 0;
};
struct PipelineLayoutDesc {
  const PushConstantRange* push_constant_ranges = nullptr;
  uint32_t push_constant_count = 0;
  const DescriptorSetDesc* sets = nullptr;
  uint32_t set_count = 0;
  const RootDescriptor* root_descriptors = nullptr;
  uint32_t root_descriptor_count = 0;
  uint32_t flags = 0;
  // Every pipeline made with the layout specialises its shaders with these
  // (such as the sizes its shaders give their descriptor tables); ids a
  // shader does not declare are ignored.
  const SpecialisationConstant* specialisation = nullptr;
  uint32_t specialisation_count = 0;
};
class PipelineLayout {
 public:
  virtual ~PipelineLayout() = default;
};

class Shader {
 public:
  virtual ~Shader() = default;
};

enum class Topology : uint32_t { kPointList, kLineList, kLineStrip, kTriangleList, kTriangleStrip };
struct VertexAttribute {
  uint32_t location = 0, binding = 0, offset = 0;
  Format format = Format::kUnknown;
};
struct VertexBinding {
  uint32_t binding = 0, stride = 0;
};
enum class BlendFactor : uint32_t {
  kZero, kOne, kSrcColour, kInvSrcColour, kSrcAlpha, kInvSrcAlpha, kDestColour, kInvDestColour,
  kDestAlpha, kInvDestAlpha, kConstant, kInvConstant, kSrcAlphaSaturate,
};
enum class BlendOp : uint32_t { kAdd, kSubtract, kMin, kMax, kReverseSubtract };
enum class CompareOp : uint32_t { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };
struct BlendState {
  bool enable = false;
  uint32_t write_mask = 0xF;
  BlendFactor src_colour = BlendFactor::kSrcAlpha, dst_colour = BlendFactor::kInvSrcAlpha;
  BlendFactor src_alpha = BlendFactor::kOne, dst_alpha = BlendFactor::kInvSrcAlpha;
  BlendOp colour_op = BlendOp::kAdd, alpha_op = BlendOp::kAdd;
};
struct GraphicsPipelineDesc {
  const PipelineLayout* layout = nullptr;
  const Shader* vertex = nullptr;
  const Shader* pixel = nullptr;
  std::vector<VertexBinding> bindings;
  std::vector<VertexAttribute> attributes;
  Topology topology = Topology::kTriangleList;
  bool cull_back = false, cull_front = false;
  bool depth_test = false, depth_write = false;
  CompareOp depth_compare = CompareOp::kLessEqual;
  bool alpha_to_coverage = false;
  BlendState blend;
  std::vector<Format> colour_formats;
  Format depth_format = Format::kUnknown;
  uint32_t sample_count = 1;
};
struct ComputePipelineDesc {
  const PipelineLayout* layout = nullptr;
  const Shader* shader = nullptr;
};
class Pipeline {
 public:
  virtual ~Pipeline() = default;
};

class QueryPool {
 public:
  virtual ~QueryPool() = default;
  virtual uint32_t count() const = 0;
  // Ticks of the finished timestamps [first, first + out.size()); false when
  // any is not available yet.
  virtual bool GetTimestamps(uint32_t first, std::span<uint64_t> out) = 0;
  virtual double TicksPerMicrosecond() const = 0;
};

class Fence {
 public:
  virtual ~Fence() = default;
};
class Semaphore {
 public:
  virtual ~Semaphore() = default;
};

// A texture whose memory another device also uses changes hands with the
// barrier that acquires it from, or releases it to, the other device.
enum class ExternalTransfer : uint32_t { kNone, kAcquire, kRelease };
struct TextureBarrier {
  const Texture* texture = nullptr;
  TextureLayout layout = TextureLayout::kGeneral;
  ExternalTransfer external = ExternalTransfer::kNone;
};
struct BufferBarrier {
  const Buffer* buffer = nullptr;
  bool to_shader_read = true;  // false: ready to be copied into
};
// A texture level's rows inside a buffer.
struct BufferFootprint {
  uint64_t offset = 0;
  uint32_t width = 0, height = 0, depth = 1;
  uint32_t row_texels = 0;  // row pitch in texels; 0: `width`
};
struct TextureRegion {
  uint32_t mip = 0, layer = 0;
  uint32_t x = 0, y = 0, z = 0;
};
struct Viewport {
  float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CommandList {
 public:
  virtual ~CommandList() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
  virtual bool IsOpen() const = 0;

  virtual void Barriers(std::span<const TextureBarrier> textures,
                        std::span<const BufferBarrier> buffers = {}) = 0;
  void Barrier(const Texture* texture, TextureLayout layout) {
    TextureBarrier b{texture, layout};
    Barriers(std::span(&b, 1));
  }
  virtual void CopyBuffer(const Buffer* dst, uint64_t dst_offset, const Buffer* src,
                          uint64_t src_offset, uint64_t size) = 0;
  virtual void CopyBufferToTexture(const Texture* dst, TextureRegion region, const Buffer* src,
                                   BufferFootprint footprint) = 0;
  virtual void CopyTextureToBuffer(const Buffer* dst, BufferFootprint footprint, const Texture* src,
                                   TextureRegion region) = 0;
  // Whole first level; equal sizes and formats.
  virtual void CopyTexture(const Texture* dst, const Texture* src) = 0;
  virtual void ResolveTexture(const Texture* dst, const Texture* src) = 0;

  // Clears act on the bound framebuffer, over its whole area or the rects.
  virtual void SetFramebuffer(const Framebuffer* framebuffer) = 0;
  virtual void ClearColor(uint32_t attachment, std::array<float, 4> rgba,
                          std::span<const Rect> rects = {}) = 0;
  virtual void ClearDepthStencil(bool depth, bool stencil, float depth_value, uint32_t stencil_value,
                                 std::span<const Rect> rects = {}) = 0;

  virtual void SetViewports(std::span<const Viewport> viewports) = 0;
  virtual void SetScissors(std::span<const Rect> rects) = 0;
  virtual void SetPipeline(const Pipeline* pipeline) = 0;
  virtual void SetGraphicsPipelineLayout(const PipelineLayout* layout) = 0;
  virtual void SetComputePipelineLayout(const PipelineLayout* layout) = 0;
  virtual void SetGraphicsDescriptorSet(uint32_t index, const DescriptorSet* set) = 0;
  virtual void SetComputeDescriptorSet(uint32_t index, const DescriptorSet* set) = 0;
  // The descriptors of push set `index` of the bound graphics layout, for the
  // draws that follow; writes equal to the last ones pushed there are not
  // pushed again.
  virtual void PushGraphicsDescriptors(uint32_t index, std::span<const DescriptorWrite> writes) = 0;
  virtual void SetGraphicsPushConstants(uint32_t offset, std::span<const uint8_t> bytes) = 0;
  virtual void SetComputePushConstants(uint32_t offset, std::span<const uint8_t> bytes) = 0;
  virtual void SetVertexBuffer(uint32_t binding, const Buffer* buffer, uint64_t offset) = 0;
  virtual void SetIndexBuffer(const Buffer* buffer, uint64_t offset, bool indices_32bit) = 0;
  virtual void Draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                    uint32_t first_instance) = 0;
  virtual void DrawIndexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index,
                           int32_t vertex_offset, uint32_t first_instance) = 0;
  virtual void Dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;
  virtual void WriteTimestamp(QueryPool* pool, uint32_t index) = 0;
  virtual void ResetQueries(QueryPool* pool, uint32_t first, uint32_t count) = 0;
};

class CommandQueue {
 public:
  virtual ~CommandQueue() = default;
  // Runs the lists in order, after the waits; then signals the semaphores
  // and the fence (each may be empty or null).
  virtual void Execute(std::span<CommandList* const> lists, std::span<Semaphore* const> waits,
                       std::span<Semaphore* const> signals, Fence* fence) = 0;
  // Blocks until every submission that signalled the fence has finished.
  virtual void WaitForFence(Fence* fence) = 0;
};

// How presented pictures reach the display: FIFO waits for the vertical
// blank (every surface offers it); IMMEDIATE goes at once (it may tear);
// MAILBOX replaces a waiting picture at once and shows it at the next blank.
enum class PresentMode : uint32_t { kFifo, kImmediate, kMailbox };
const char* PresentModeName(PresentMode mode);
namespace present_modes {
inline constexpr uint32_t Bit(PresentMode mode) { return 1u << uint32_t(mode); }
}  // namespace present_modes
// With vertical sync FIFO; without it IMMEDIATE, else MAILBOX, else FIFO
// when the surface offers neither (`offered`: present_modes::Bit of each).
PresentMode ChoosePresentMode(bool vsync, uint32_t offered);

class SwapChain {
 public:
  virtual ~SwapChain() = default;
  virtual uint32_t TextureCount() const = 0;
  virtual const Texture* GetTexture(uint32_t index) const = 0;
  // False when the swap chain must be resized first.
  virtual bool AcquireTexture(Semaphore* signal, uint32_t* index) = 0;
  virtual bool Present(uint32_t index, std::span<Semaphore* const> waits) = 0;
  // Remade at the surface's current size (and the asked present mode); the
  // caller waits for the work that uses its textures first.
  virtual bool Resize() = 0;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  // Asks for vertical sync on or off, taken by the next Resize.
  virtual void SetVsync(bool on) = 0;
  virtual PresentMode Mode() const = 0;
  // The present modes the surface offers (present_modes::Bit of each).
  virtual uint32_t OfferedModes() const = 0;
  // The last acquire or present found the swap chain no longer fits its
  // surface (the window's size changed): it wants a Resize.
  virtual bool Stale() const = 0;
  // Its textures can be copied from (a read-back of what is shown).
  virtual bool CopySource() const = 0;
};

enum class DeviceType : uint32_t { kUnknown, kIntegrated, kDiscrete, kVirtual, kCpu };
struct DeviceDescription {
  std::string name;
  uint32_t vendor_id = 0;
  DeviceType type = DeviceType::kUnknown;
  uint64_t dedicated_video_memory = 0;
};

// The native window a swap chain presents to (an SDL window here).
struct WindowHandle {
  void* sdl_window = nullptr;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual const DeviceDescription& Description() const = 0;
  // Bit n set: 1 << n samples are supported for render targets of the format.
  virtual uint32_t SampleCountsSupported(Format format) const = 0;
  // Whether textures of the format can be made and sampled (block-compressed
  // formats are optional on some devices).
  virtual bool SupportsSampledFormat(Format format) const = 0;

  virtual std::unique_ptr<CommandQueue> CreateCommandQueue() = 0;
  virtual std::unique_ptr<CommandList> CreateCommandList(CommandQueue* queue) = 0;
  virtual std::unique_ptr<Fence> CreateFence() = 0;
  virtual std::unique_ptr<Semaphore> CreateSemaphore() = 0;
  virtual std::unique_ptr<SwapChain> CreateSwapChain(CommandQueue* queue, WindowHandle window,
                                                     uint32_t texture_count, Format format,
                                                     uint32_t max_frame_latency) = 0;
  virtual std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& desc) = 0;
  virtual std::unique_ptr<Texture> CreateTexture(const TextureDesc& desc) = 0;
  virtual std::unique_ptr<Framebuffer> CreateFramebuffer(const FramebufferDesc& desc) = 0;
  virtual std::unique_ptr<DescriptorSet> CreateDescriptorSet(const DescriptorSetDesc& desc) = 0;
  // How many descriptors a set made with the range really has: large
  // texture and sampler tables are cut to the driver's limits.
  virtual uint32_t DescriptorCount(const DescriptorRange& range) const { return range.count; }
  virtual std::unique_ptr<PipelineLayout> CreatePipelineLayout(const PipelineLayoutDesc& desc) = 0;
  virtual std::unique_ptr<Shader> CreateShader(std::span<const uint8_t> code, const char* entry,
                                               ShaderFormat format) = 0;
  virtual std::unique_ptr<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& desc) = 0;
  virtual std::unique_ptr<Pipeline> CreateComputePipeline(const ComputePipelineDesc& desc) = 0;
  virtual std::unique_ptr<Sampler> CreateSampler(const SamplerDesc& desc) = 0;
  virtual std::unique_ptr<QueryPool> CreateQueryPool(uint32_t count) = 0;
  // Blocks until the device has finished all submitted work.
  virtual void WaitIdle() = 0;
  // True once the driver has reported the device lost; it stays lost.
  virtual bool Lost() const { return false; }

  // Textures shared with another device of the same driver: one device makes
  // the texture and exports its memory as a file descriptor, the other makes
  // the same texture over it (and owns the descriptor once that succeeded).
  // Null where the device cannot share memory.
  virtual bool CanShareTextures() const { return false; }
  virtual std::unique_ptr<Texture> CreateExportedTexture(const TextureDesc&, int* fd, uint64_t* size) {
    (void)fd;
    (void)size;
    return nullptr;
  }
  virtual std::unique_ptr<Texture> ImportTexture(const TextureDesc&, int fd, uint64_t size) {
    (void)fd;
    (void)size;
    return nullptr;
  }
};

class RenderInterface {
 public:
  virtual ~RenderInterface() = default;
  virtual std::vector<std::string> DeviceNames() const = 0;
  // The first device whose name equals `preferred_name`, else the default.
  virtual std::unique_ptr<Device> CreateDevice(const std::string& preferred_name) = 0;
};

}  // namespace rex::render
