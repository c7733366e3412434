// The recording back end. Every object registers a name on creation so that
// recorded lines can refer to the objects they touch.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "rex/render/null.h"

namespace rex::render {
namespace {

// Guards the map from names(). It is not recursive, so code holding it must not call NullName,
// which locks it again, nor create or destroy a named object.
std::mutex g_names_mutex;
// Keyed by object address. The map is built on first use, so it exists whenever the first object
// registers, even during static initialisation.
std::unordered_map<const void*, std::string>& names() {
  static std::unordered_map<const void*, std::string> map;
  return map;
}
// One counter serves all kinds and all recorders in the process: a buffer, a texture and a fence
// made in turn may be buffer1, texture2 and fence3. Numbers follow creation order and are not
// given back when an object dies.
std::atomic<uint32_t> g_next_id{1};

// The name is both stored under the address and returned, so Named keeps its own copy and can read
// it without the lock.
std::string name_object(const void* object, const char* kind) {
  std::string name = fmt::format("{}{}", kind, g_next_id.fetch_add(1));
  std::lock_guard lock(g_names_mutex);
  names()[object] = name;
  return name;
}
// Has to run while the object still owns its address. Run later, it could erase the name of a new
// object placed at the same address.
void forget_object(const void* object) {
  std::lock_guard lock(g_names_mutex);
  names().erase(object);
}

const char* layout_name(TextureLayout layout) {
  switch (layout) {
    case TextureLayout::kUndefined: return "undefined";
    case TextureLayout::kGeneral: return "general";
    case TextureLayout::kColorWrite: return "colour-write";
    case TextureLayout::kDepthWrite: return "depth-write";
    case TextureLayout::kShaderRead: return "shader-read";
    case TextureLayout::kCopySource: return "copy-source";
    case TextureLayout::kCopyDest: return "copy-dest";
    case TextureLayout::kResolveSource: return "resolve-source";
    case TextureLayout::kResolveDest: return "resolve-dest";
    case TextureLayout::kPresent: return "present";
  }
  // Reached only by a value outside the enumerators above. With no default case, compilers can
  // warn when a new layout has no name here.
  return "?";
}

// Registers the object's name for its lifetime.
class Named {
 public:
  // `self` must be the address of the object holding this member, because NullName looks objects
  // up by the pointer that recorded calls receive. Copying a Named would erase the shared entry
  // when the first copy dies, so owners are created once and held by pointer.
  Named(const void* self, const char* kind) : self_(self), name_(name_object(self, kind)) {}
  ~Named() { forget_object(self_); }
  const std::string& name() const { return name_; }

 private:
  const void* self_;
  std::string name_;
};

class NullBuffer final : public Buffer {
 public:
  // Host memory for upload and readback buffers, left untouched (and so not
  // paid for) until written.
  NullBuffer(const BufferDesc& desc) : Buffer(desc), named_(this, "buffer") {
    // Default-heap buffers get no memory, so Map returns null for them and CopyBuffer moves no
    // bytes to or from them. Plain new[] leaves the bytes indeterminate; make_unique would write
    // zeros to all of them.
    if (desc.heap != HeapType::kDefault) memory_.reset(new uint8_t[desc.size]);
  }
  void* Map() override { return memory_.get(); }
  void Unmap() override {}
  uint64_t DeviceAddress() const override { return 0x10000000ull * (reinterpret_cast<uintptr_t>(this) & 0xFF); }
  Named named_;
  std::unique_ptr<uint8_t[]> memory_;
};

class NullTexture final : public Texture {
 public:
  NullTexture(const TextureDesc& desc) : Texture(desc), named_(this, "texture") {}
  Named named_;
};

// Serves the interfaces that need nothing here but a name, such as fences, semaphores, shaders and
// pipelines. The kind is a constructor argument because one template covers them all.
template <class Base>
class NullObject final : public Base {
 public:
  NullObject(const char* kind) : named_(this, kind) {}
  Named named_;
};

class NullFramebuffer final : public Framebuffer {
 public:
  NullFramebuffer(const FramebufferDesc& desc) : Framebuffer(desc), named_(this, "framebuffer") {}
  Named named_;
};

// Writes become lines at once and the set stores none of them. They go straight to Record, so they
// appear even when the recorder keeps no command list lines.
class NullDescriptorSet final : public DescriptorSet {
 public:
  NullDescriptorSet(NullRecorder& recorder) : recorder_(recorder), named_(this, "set") {}
  void SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout) override {
    recorder_.Record(fmt::format("SetTexture {} {} {} {}", named_.name(), slot, NullName(texture),
                                 layout_name(layout)));
  }
  void SetSampler(uint32_t slot, const Sampler* sampler) override {
    recorder_.Record(fmt::format("SetSampler {} {} {}", named_.name(), slot, NullName(sampler)));
  }
  void SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) override {
    recorder_.Record(fmt::format("SetBuffer {} {} {} {} {}", named_.name(), slot, NullName(buffer), offset, size));
  }
  NullRecorder& recorder_;
  Named named_;
};

class NullQueryPool final : public QueryPool {
 public:
  NullQueryPool(uint32_t count) : count_(count), named_(this, "queries") {}
  uint32_t count() const override { return count_; }
  // Each query's timestamp is its own index. The output is filled even when the range runs past
  // the pool, and only the result tells: with 4 queries, first 2 and room for 3, it writes 2, 3, 4
  // and returns false because 5 > 4.
  bool GetTimestamps(uint32_t first, std::span<uint64_t> out) override {
    for (size_t i = 0; i < out.size(); ++i) out[i] = first + i;
    return first + out.size() <= count_;
  }
  // Together with the index timestamps above, this puts neighbouring queries one microsecond
  // apart.
  double TicksPerMicrosecond() const override { return 1.0; }
  uint32_t count_;
  Named named_;
};

// Turns calls into lines of text and stores no commands for later. The one call with an effect on
// data, CopyBuffer, therefore acts when it is made and not when the queue executes the list.
class NullCommandList final : public CommandList {
 public:
  NullCommandList(NullRecorder& recorder) : r_(recorder), named_(this, "list") {}
  void Begin() override {
    // Updated outside the keep() test, since IsOpen must answer correctly whether or not lines are
    // kept.
    open_ = true;
    if (keep()) rec("Begin");
  }
  void End() override {
    open_ = false;
    if (keep()) rec("End");
  }
  bool IsOpen() const override { return open_; }
  void Barriers(std::span<const TextureBarrier> textures, std::span<const BufferBarrier> buffers) override {
    // One line per barrier, not per call, so with lines turned off each barrier counts as one
    // skipped line and an empty call as none.
    for (const auto& b : textures) {
      if (keep()) rec(fmt::format("Barrier {} {}", NullName(b.texture), layout_name(b.layout)));
    }
    for (const auto& b : buffers) {
      if (keep()) rec(fmt::format("BufferBarrier {} {}", NullName(b.buffer), b.to_shader_read ? "read" : "copy-dest"));
    }
  }
  void CopyBuffer(const Buffer* dst, uint64_t dst_offset, const Buffer* src, uint64_t src_offset,
                  uint64_t size) override {
    if (keep()) rec(fmt::format("CopyBuffer {}+{} {}+{} {}", NullName(dst), dst_offset, NullName(src), src_offset, size));
    // The bytes move whether or not the line was kept, so a mapped readback buffer shows them
    // before Execute. The casts give null for a null pointer or another back end's buffer, which
    // leaves the call as a line only.
    auto* d = dynamic_cast<const NullBuffer*>(dst);
    auto* s = dynamic_cast<const NullBuffer*>(src);
    // The whole range must fit on both sides or nothing is moved: 64 bytes to offset 224 of a
    // 256-byte buffer would end at 288, so the copy is dropped although its line stands.
    if (d && s && d->memory_ && s->memory_ && dst_offset + size <= d->desc().size &&
        src_offset + size <= s->desc().size) {
      std::copy_n(s->memory_.get() + src_offset, size, d->memory_.get() + dst_offset);
    }
  }
  void CopyBufferToTexture(const Texture* dst, TextureRegion region, const Buffer* src,
                           BufferFootprint fp) override {
    if (keep()) rec(fmt::format("CopyBufferToTexture {} {}+{} {}x{} row {}", NullName(dst), NullName(src), fp.offset, fp.width,
                    fp.height, fp.row_texels));
  }
  // Textures hold no pixels here, so the destination buffer keeps whatever bytes it had before.
  void CopyTextureToBuffer(const Buffer* dst, BufferFootprint fp, const Texture* src, TextureRegion) override {
    if (keep()) rec(fmt::format("CopyTextureToBuffer {}+{} {}", NullName(dst), fp.offset, NullName(src)));
  }
  void CopyTexture(const Texture* dst, const Texture* src) override {
    if (keep()) rec(fmt::format("CopyTexture {} {}", NullName(dst), NullName(src)));
  }
  void ResolveTexture(const Texture* dst, const Texture* src) override {
    if (keep()) rec(fmt::format("ResolveTexture {} {}", NullName(dst), NullName(src)));
  }
  void SetFramebuffer(const Framebuffer* fb) override { if (keep()) rec(fmt::format("SetFramebuffer {}", NullName(fb))); }
  // The rectangles are left out of the line, so a partial clear reads the same as a full one.
  void ClearColor(uint32_t attachment, std::array<float, 4> c, std::span<const Rect> rects) override {
    if (keep()) rec(fmt::format("ClearColor {} {} {} {} {}", attachment, c[0], c[1], c[2], c[3]));
  }
  void ClearDepthStencil(bool depth, bool stencil, float d, uint32_t s, std::span<const Rect>) override {
    if (keep()) rec(fmt::format("ClearDepthStencil {} {} {} {}", depth, stencil, d, s));
  }
  // The first viewport's or rectangle's place and size follow the count.
  void SetViewports(std::span<const Viewport> v) override {
    // Returning early keeps the keep() test to a single call, and the empty case must come before
    // v[0] is read.
    if (!keep()) return;
    if (v.empty()) return rec("SetViewports 0");
    rec(fmt::format("SetViewports {} {},{} {}x{}", v.size(), v[0].x, v[0].y, v[0].width, v[0].height));
  }
  void SetScissors(std::span<const Rect> r) override {
    if (!keep()) return;
    if (r.empty()) return rec("SetScissors 0");
    rec(fmt::format("SetScissors {} {},{} {},{}", r.size(), r[0].left, r[0].top, r[0].right, r[0].bottom));
  }
  void SetPipeline(const Pipeline* p) override { if (keep()) rec(fmt::format("SetPipeline {}", NullName(p))); }
  void SetGraphicsPipelineLayout(const PipelineLayout* l) override {
    if (keep()) rec(fmt::format("SetGraphicsPipelineLayout {}", NullName(l)));
  }
  void SetComputePipelineLayout(const PipelineLayout* l) override {
    if (keep()) rec(fmt::format("SetComputePipelineLayout {}", NullName(l)));
  }
  void SetGraphicsDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    if (keep()) rec(fmt::format("SetGraphicsDescriptorSet {} {}", i, NullName(s)));
  }
  void SetComputeDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    if (keep()) rec(fmt::format("SetComputeDescriptorSet {} {}", i, NullName(s)));
  }
  // Each write as slot=texture or slot=sampler.
  void PushGraphicsDescriptors(uint32_t i, std::span<const DescriptorWrite> writes) override {
    if (!keep()) return;
    std::string text = fmt::format("PushGraphicsDescriptors {}", i);
    // An entry without a texture is taken as a sampler, giving text such as " 0=texture4
    // 1=sampler6"; an entry with neither prints "none".
    for (const auto& w : writes) text += fmt::format(" {}={}", w.slot, w.texture ? NullName(w.texture) : NullName(w.sampler));
    rec(text);
  }
  void SetGraphicsPushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    if (keep()) rec(fmt::format("SetGraphicsPushConstants {} {}", offset, b.size()));
  }
  void SetComputePushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    if (keep()) rec(fmt::format("SetComputePushConstants {} {}", offset, b.size()));
  }
  void SetVertexBuffer(uint32_t binding, const Buffer* b, uint64_t offset) override {
    if (keep()) rec(fmt::format("SetVertexBuffer {} {}+{}", binding, NullName(b), offset));
  }
  void SetIndexBuffer(const Buffer* b, uint64_t offset, bool i32) override {
    if (keep()) rec(fmt::format("SetIndexBuffer {}+{} {}", NullName(b), offset, i32 ? 32 : 16));
  }
  void Draw(uint32_t count, uint32_t instances, uint32_t first, uint32_t first_instance) override {
    if (keep()) rec(fmt::format("Draw {} {} {} {}", count, instances, first, first_instance));
  }
  void DrawIndexed(uint32_t count, uint32_t instances, uint32_t first, int32_t offset, uint32_t fi) override {
    if (keep()) rec(fmt::format("DrawIndexed {} {} {} {} {}", count, instances, first, offset, fi));
  }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { if (keep()) rec(fmt::format("Dispatch {} {} {}", x, y, z)); }
  void WriteTimestamp(QueryPool* pool, uint32_t index) override {
    if (keep()) rec(fmt::format("WriteTimestamp {} {}", NullName(pool), index));
  }
  void ResetQueries(QueryPool* pool, uint32_t first, uint32_t count) override {
    if (keep()) rec(fmt::format("ResetQueries {} {} {}", NullName(pool), first, count));
  }

 private:
  // Call this once per line: when lines are not kept it has a side effect, reporting one skipped
  // line to the recorder. Callers test it before formatting, which spares them building strings
  // that would be dropped.
  bool keep() {
    if (r_.KeepsCommandLines()) return true;
    r_.Skip();
    return false;
  }
  // The list's name goes last so that a line still begins with its command and CallsStartingWith
  // can find it, as in "Draw 3 1 0 0 list7".
  void rec(std::string_view what) { r_.Record(fmt::format("{} {}", what, named_.name())); }
  NullRecorder& r_;
  bool open_ = false;
  Named named_;
};

// Records submissions without running anything; the fences and semaphores carry no state to
// signal. Its lines skip the KeepsCommandLines test, so submissions stay visible when the commands
// inside the lists do not.
class NullQueue final : public CommandQueue {
 public:
  NullQueue(NullRecorder& recorder) : r_(recorder), named_(this, "queue") {}
  void Execute(std::span<CommandList* const> lists, std::span<Semaphore* const> waits,
               std::span<Semaphore* const> signals, Fence* fence) override {
    // Lists are named in submission order, while semaphores are only counted: "Execute list3 list4
    // waits 1 signals 1 fence fence5". A null fence prints as "none".
    std::string text = "Execute";
    for (auto* l : lists) text += " " + NullName(l);
    text += fmt::format(" waits {} signals {} fence {}", waits.size(), signals.size(), NullName(fence));
    r_.Record(text);
  }
  // Returns at once, because no work is ever pending.
  void WaitForFence(Fence* fence) override { r_.Record("WaitForFence " + NullName(fence)); }
  NullRecorder& r_;
  Named named_;
};

// Owns its textures but refers to the options held by the device that created it, so it must be
// destroyed before that device.
class NullSwapChain final : public SwapChain {
 public:
  NullSwapChain(NullRecorder& r, const NullOptions& o, uint32_t count, Format format)
      : r_(r), o_(o), named_(this, "swapchain"), count_(count), format_(format) {
    // The default member values are already set here, so vsync_ is true and a new chain starts in
    // FIFO whatever modes are offered. The chain has also taken its number, so its textures are
    // numbered after it.
    make_textures();
  }
  uint32_t TextureCount() const override { return uint32_t(textures_.size()); }
  const Texture* GetTexture(uint32_t i) const override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  bool AcquireTexture(Semaphore*, uint32_t* index) override {
    *index = next_;
    // Hands the textures out in turn: 0, 1, 2, 0 for a chain of three. The texture count must not
    // be zero, as it is the divisor.
    next_ = (next_ + 1) % TextureCount();
    return true;
  }
  bool Present(uint32_t index, std::span<Semaphore* const>) override {
    r_.Record(fmt::format("Present {}", index));
    return true;
  }
  // Destroys and rebuilds the textures, so pointers from GetTexture, and framebuffers made with
  // them, must not be used afterwards. next_ carries on and stays in range because count_ does not
  // change.
  bool Resize() override {
    make_textures();
    r_.Record(fmt::format("Resize {} {}x{} {}", named_.name(), width_, height_, PresentModeName(mode_)));
    return true;
  }
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  // Only stores the wish. Mode() keeps its old answer until the next Resize chooses again.
  void SetVsync(bool on) override { vsync_ = on; }
  PresentMode Mode() const override { return mode_; }
  uint32_t OfferedModes() const override { return o_.present_modes; }
  bool Stale() const override { return false; }
  bool CopySource() const override { return true; }

  void make_textures() {
    // The size is asked for on each rebuild, so a test can change it between resizes; without a
    // callback it is 1280x720.
    const auto size = o_.surface_size ? o_.surface_size() : std::pair<uint32_t, uint32_t>{1280, 720};
    width_ = size.first;
    height_ = size.second;
    mode_ = ChoosePresentMode(vsync_, o_.present_modes);
    // Clearing first drops the old names, and the new textures take fresh numbers even when the
    // size is the same. They are built directly, so no CreateTexture line appears and fail_texture
    // is not asked.
    textures_.clear();
    for (uint32_t i = 0; i < count_; ++i) {
      TextureDesc d;
      d.width = width_;
      d.height = height_;
      d.format = format_;
      d.usage = texture_usage::kRenderTarget;
      textures_.push_back(std::make_unique<NullTexture>(d));
    }
  }
  NullRecorder& r_;
  const NullOptions& o_;
  Named named_;
  uint32_t count_;
  Format format_;
  std::vector<std::unique_ptr<NullTexture>> textures_;
  uint32_t next_ = 0;
  uint32_t width_ = 1280, height_ = 720;
  bool vsync_ = true;
  PresentMode mode_ = PresentMode::kFifo;
};

// Makes the recording objects. Most creators ask a failure callback if there is one, build the
// object so that it has a name, then record a line with that name.
class NullDevice final : public Device {
 public:
  NullDevice(NullRecorder& r, const NullOptions& o) : r_(r), o_(o) {}
  const DeviceDescription& Description() const override { return o_.description; }
  uint32_t SampleCountsSupported(Format) const override { return o_.sample_counts; }
  bool SupportsSampledFormat(Format f) const override {
    // Only the block-compressed formats depend on the options; any other format is reported as
    // supported.
    const bool bc = f == Format::kBC1Unorm || f == Format::kBC2Unorm || f == Format::kBC3Unorm;
    return !bc || o_.bc_textures;
  }
  std::unique_ptr<CommandQueue> CreateCommandQueue() override {
    auto q = std::make_unique<NullQueue>(r_);
    r_.Record("CreateCommandQueue " + q->named_.name());
    return q;
  }
  std::unique_ptr<CommandList> CreateCommandList(CommandQueue*) override {
    auto l = std::make_unique<NullCommandList>(r_);
    r_.Record("CreateCommandList " + NullName(l.get()));
    return l;
  }
  std::unique_ptr<Fence> CreateFence() override {
    auto f = std::make_unique<NullObject<Fence>>("fence");
    r_.Record("CreateFence " + f->named_.name());
    return f;
  }
  std::unique_ptr<Semaphore> CreateSemaphore() override {
    auto s = std::make_unique<NullObject<Semaphore>>("semaphore");
    r_.Record("CreateSemaphore " + s->named_.name());
    return s;
  }
  std::unique_ptr<SwapChain> CreateSwapChain(CommandQueue*, WindowHandle window, uint32_t count, Format format,
                                             uint32_t latency) override {
    // This return comes before the object is built, so a refused chain leaves no line and uses up
    // no number.
    if (!window.sdl_window) return nullptr;  // nothing to present to
    auto s = std::make_unique<NullSwapChain>(r_, o_, count, format);
    r_.Record(fmt::format("CreateSwapChain {} {} latency {}", s->named_.name(), count, latency));
    return s;
  }
  std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& d) override {
    // Asked before anything is built, so a refused buffer leaves no trace in the recording. The
    // texture, descriptor set and sampler creators follow the same order.
    if (o_.fail_buffer && o_.fail_buffer(d)) return nullptr;
    auto b = std::make_unique<NullBuffer>(d);
    r_.Record(fmt::format("CreateBuffer {} size {} usage {} heap {}", b->named_.name(), d.size, d.usage,
                          uint32_t(d.heap)));
    return b;
  }
  std::unique_ptr<Texture> CreateTexture(const TextureDesc& d) override {
    if (o_.fail_texture && o_.fail_texture(d)) return nullptr;
    auto t = std::make_unique<NullTexture>(d);
    r_.Record(fmt::format("CreateTexture {} {}x{} samples {} format {} usage {}", t->named_.name(), d.width,
                          d.height, d.sample_count, uint32_t(d.format), d.usage));
    return t;
  }
  std::unique_ptr<Framebuffer> CreateFramebuffer(const FramebufferDesc& d) override {
    auto f = std::make_unique<NullFramebuffer>(d);
    std::string text = "CreateFramebuffer " + f->named_.name();
    // Null colour entries print as "none", which keeps the later attachments in their places; the
    // depth part appears only when there is one.
    for (auto* c : d.colour) text += " " + NullName(c);
    if (d.depth) text += " depth " + NullName(d.depth);
    r_.Record(text);
    return f;
  }
  std::unique_ptr<DescriptorSet> CreateDescriptorSet(const DescriptorSetDesc& d) override {
    if (o_.fail_descriptor_set && o_.fail_descriptor_set(d)) return nullptr;
    auto s = std::make_unique<NullDescriptorSet>(r_);
    uint32_t total = 0;
    // Slots are summed over the ranges: counts of 4 and 2 are recorded as "ranges 2 slots 6".
    // `ranges` must hold at least range_count entries.
    for (uint32_t i = 0; i < d.range_count; ++i) total += d.ranges[i].count;
    r_.Record(fmt::format("CreateDescriptorSet {} ranges {} slots {}", s->named_.name(), d.range_count, total));
    return s;
  }
  std::unique_ptr<PipelineLayout> CreatePipelineLayout(const PipelineLayoutDesc& d) override {
    auto l = std::make_unique<NullObject<PipelineLayout>>("layout");
    r_.Record(fmt::format("CreatePipelineLayout {} sets {} push {} root {}", l->named_.name(), d.set_count,
                          d.push_constant_count, d.root_descriptor_count));
    return l;
  }
  std::unique_ptr<Shader> CreateShader(std::span<const uint8_t> code, const char* entry, ShaderFormat f) override {
    // Recorded before the failure checks, so failed attempts show up too. No object exists yet,
    // which is why the line carries no name.
    r_.Record(fmt::format("CreateShader {} bytes {} {}", code.size(), entry, f == ShaderFormat::kSpirv ? "spirv" : "dxil"));
    if (o_.fail_shaders || code.empty()) return nullptr;
    return std::make_unique<NullObject<Shader>>("shader");
  }
  std::unique_ptr<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc&) override {
    // The line holds no name; the pipeline's name first appears where a command list sets it.
    r_.Record("CreateGraphicsPipeline");
    return std::make_unique<NullObject<Pipeline>>("pipeline");
  }
  std::unique_ptr<Pipeline> CreateComputePipeline(const ComputePipelineDesc&) override {
    r_.Record("CreateComputePipeline");
    return std::make_unique<NullObject<Pipeline>>("pipeline");
  }
  std::unique_ptr<Sampler> CreateSampler(const SamplerDesc& d) override {
    if (o_.fail_sampler && o_.fail_sampler(d)) return nullptr;
    auto s = std::make_unique<NullObject<Sampler>>("sampler");
    r_.Record(fmt::format("CreateSampler {}", s->named_.name()));
    return s;
  }
  std::unique_ptr<QueryPool> CreateQueryPool(uint32_t count) override {
    auto q = std::make_unique<NullQueryPool>(count);
    r_.Record(fmt::format("CreateQueryPool {} {}", q->named_.name(), count));
    return q;
  }
  void WaitIdle() override { r_.Record("WaitIdle"); }
  // The callback is asked on every call, so a test can lose the device midway.
  bool Lost() const override { return o_.lost && o_.lost(); }

 private:
  NullRecorder& r_;
  // A copy of its own, so the device does not depend on the interface that made it. Swap chains
  // refer to this member.
  NullOptions o_;
};

class NullInterface final : public RenderInterface {
 public:
  NullInterface(NullRecorder& r, NullOptions o) : r_(r), o_(std::move(o)) {}
  std::vector<std::string> DeviceNames() const override { return o_.device_names; }
  std::unique_ptr<Device> CreateDevice(const std::string& preferred) override {
    // The preferred name is recorded but not compared with the device names. The line comes before
    // the failure check, so a refused device still leaves it.
    r_.Record("CreateDevice " + preferred);
    if (o_.fail_device) return nullptr;
    return std::make_unique<NullDevice>(r_, o_);
  }

 private:
  NullRecorder& r_;
  NullOptions o_;
};

}  // namespace

// The lock lets several threads record; lines stand in the order in which the threads got it.
void NullRecorder::Record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}
// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> NullRecorder::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
// A plain text prefix: "Draw" also matches DrawIndexed lines, while "Draw " with the space does
// not.
std::vector<std::string> NullRecorder::CallsStartingWith(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (std::string_view(c).starts_with(prefix)) out.push_back(c);
  return out;
}
// Drops the lines only. Living objects keep their names, and the numbers of new ones carry on from
// where they were.
void NullRecorder::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// The recorder is held by reference in the interface and in the devices, queues, lists, sets and
// swap chains made from it, so it must outlive them all.
std::unique_ptr<RenderInterface> CreateNullInterface(NullRecorder& recorder, NullOptions options) {
  return std::make_unique<NullInterface>(recorder, std::move(options));
}

// Gives "none" for null and "?" for an address that is not registered, such as a destroyed
// object's. The name is returned as a copy because the entry may be erased as soon as the lock is
// released.
std::string NullName(const void* object) {
  if (!object) return "none";
  std::lock_guard lock(g_names_mutex);
  auto it = names().find(object);
  return it == names().end() ? "?" : it->second;
}

}  // namespace rex::render
