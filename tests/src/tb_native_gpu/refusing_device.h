/*
 * Wraps a real device so that a test can make chosen creations fail and then look at what was
 * recorded and waited for. The device hands out wrapped queues and lists: texture barriers from
 * its lists gather in one vector on the device, while each queue counts its own waits. The real
 * device knows nothing of the wrappers, so they are taken off again before a list is executed or a
 * queue is passed down to it. Lists hold references to the device's vector and mutex, so the
 * device must outlive them. A refusal comes back as a null pointer.
 */
#pragma once
// Stand-ins around a real device for tests of what its callers do when it
// refuses something, and of the barriers and waits they ask of it.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "rex/render/render.h"
#include "src/tb_native_gpu/forwarding_device.h"

namespace tb::test {

using namespace rex::render;

// A list that keeps the texture barriers it records.
class BarrierList final : public CommandList {
 public:
  // Takes over the real list but only borrows the mutex and the vector. Lists of one device append
  // to the same vector, so their barriers stand in the order of recording, not grouped by list.
  BarrierList(std::unique_ptr<CommandList> list, std::mutex& mutex, std::vector<TextureBarrier>& barriers)
      : l_(std::move(list)), mutex_(mutex), barriers_(barriers) {}
  // Ownership stays here: the pointer is good only while this wrapper lives.
  CommandList* inner() const { return l_.get(); }
  void Begin() override { l_->Begin(); }
  void End() override { l_->End(); }
  bool IsOpen() const override { return l_->IsOpen(); }
  // Buffer barriers are passed on without being kept. A call with two textures and one buffer adds
  // two entries and a call with buffers alone adds none, so the vector's size counts texture
  // barriers, not calls.
  void Barriers(std::span<const TextureBarrier> textures, std::span<const BufferBarrier> buffers) override {
    {
      // Held just for the append, as lists recorded on different threads may share the vector; the
      // real list is called after the lock is released.
      std::lock_guard lock(mutex_);
      barriers_.insert(barriers_.end(), textures.begin(), textures.end());
    }
    l_->Barriers(textures, buffers);
  }
  void CopyBuffer(const Buffer* dst, uint64_t dst_offset, const Buffer* src, uint64_t src_offset,
                  uint64_t size) override {
    l_->CopyBuffer(dst, dst_offset, src, src_offset, size);
  }
  void CopyBufferToTexture(const Texture* dst, TextureRegion region, const Buffer* src, BufferFootprint fp) override {
    l_->CopyBufferToTexture(dst, region, src, fp);
  }
  void CopyTextureToBuffer(const Buffer* dst, BufferFootprint fp, const Texture* src, TextureRegion region) override {
    l_->CopyTextureToBuffer(dst, fp, src, region);
  }
  void CopyTexture(const Texture* dst, const Texture* src) override { l_->CopyTexture(dst, src); }
  void ResolveTexture(const Texture* dst, const Texture* src) override { l_->ResolveTexture(dst, src); }
  void SetFramebuffer(const Framebuffer* f) override { l_->SetFramebuffer(f); }
  void ClearColor(uint32_t a, std::array<float, 4> rgba, std::span<const Rect> rects) override {
    l_->ClearColor(a, rgba, rects);
  }
  void ClearDepthStencil(bool depth, bool stencil, float d, uint32_t s, std::span<const Rect> rects) override {
    l_->ClearDepthStencil(depth, stencil, d, s, rects);
  }
  void SetViewports(std::span<const Viewport> v) override { l_->SetViewports(v); }
  void SetScissors(std::span<const Rect> r) override { l_->SetScissors(r); }
  void SetPipeline(const Pipeline* p) override { l_->SetPipeline(p); }
  void SetGraphicsPipelineLayout(const PipelineLayout* l) override { l_->SetGraphicsPipelineLayout(l); }
  void SetComputePipelineLayout(const PipelineLayout* l) override { l_->SetComputePipelineLayout(l); }
  void SetGraphicsDescriptorSet(uint32_t i, const DescriptorSet* s) override { l_->SetGraphicsDescriptorSet(i, s); }
  void SetComputeDescriptorSet(uint32_t i, const DescriptorSet* s) override { l_->SetComputeDescriptorSet(i, s); }
  void PushGraphicsDescriptors(uint32_t i, std::span<const DescriptorWrite> w) override {
    l_->PushGraphicsDescriptors(i, w);
  }
  void SetGraphicsPushConstants(uint32_t o, std::span<const uint8_t> b) override { l_->SetGraphicsPushConstants(o, b); }
  void SetComputePushConstants(uint32_t o, std::span<const uint8_t> b) override { l_->SetComputePushConstants(o, b); }
  void SetVertexBuffer(uint32_t binding, const Buffer* b, uint64_t o) override { l_->SetVertexBuffer(binding, b, o); }
  void SetIndexBuffer(const Buffer* b, uint64_t o, bool i32) override { l_->SetIndexBuffer(b, o, i32); }
  void Draw(uint32_t n, uint32_t instances, uint32_t first, uint32_t first_instance) override {
    l_->Draw(n, instances, first, first_instance);
  }
  void DrawIndexed(uint32_t n, uint32_t instances, uint32_t first, int32_t offset, uint32_t first_instance) override {
    l_->DrawIndexed(n, instances, first, offset, first_instance);
  }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { l_->Dispatch(x, y, z); }
  void WriteTimestamp(QueryPool* pool, uint32_t i) override { l_->WriteTimestamp(pool, i); }
  void ResetQueries(QueryPool* pool, uint32_t first, uint32_t n) override { l_->ResetQueries(pool, first, n); }

 private:
  std::unique_ptr<CommandList> l_;
  std::mutex& mutex_;
  std::vector<TextureBarrier>& barriers_;
};

// A queue with each wait for a fence counted.
class CountingQueue final : public CommandQueue {
 public:
  explicit CountingQueue(std::unique_ptr<CommandQueue> queue) : q_(std::move(queue)) {}
  // Swaps each BarrierList for the list inside it and keeps the order of submission. Semaphores
  // and the fence are not wrapped by this device, so they go through unchanged.
  void Execute(std::span<CommandList* const> lists, std::span<Semaphore* const> waits,
               std::span<Semaphore* const> signals, Fence* fence) override {
    std::vector<CommandList*> inner;
    for (CommandList* list : lists) {
      // The cast gives null for a list of another type, which is then submitted as it is.
      auto* kept = dynamic_cast<BarrierList*>(list);
      inner.push_back(kept ? kept->inner() : list);
    }
    q_->Execute(inner, waits, signals, fence);
  }
  // Counts after the real wait has returned, so a wait still blocked on another thread is not in
  // waits() yet, and waits() is not held up by it.
  void WaitForFence(Fence* fence) override {
    q_->WaitForFence(fence);
    std::lock_guard lock(mutex_);
    ++waits_;
  }
  // Nothing resets the count, so a test of one step compares the values before and after it.
  int waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  CommandQueue* inner() const { return q_.get(); }

 private:
  std::unique_ptr<CommandQueue> q_;
  std::mutex mutex_;
  int waits_ = 0;
};

// A device that refuses what a test says: its `refused_import`-th import (as
// a driver that cannot take in the other's memory; the descriptor it was
// handed stays with the caller then), its `refused_layout`-th pipeline
// layout or `refused_graphics_pipeline`-th graphics pipeline, buffers (see
// CreateBuffer), its shaders, lists or fences. Everything else goes to `device`.
class RefusingDevice final : public ForwardingDevice {
 public:
  explicit RefusingDevice(Device& device) : ForwardingDevice(device) {}
  // Its queues count their waits.
  std::unique_ptr<CommandQueue> CreateCommandQueue() override {
    return std::make_unique<CountingQueue>(d_.CreateCommandQueue());
  }
  // Its lists keep their barriers in `barriers`.
  std::unique_ptr<CommandList> CreateCommandList(CommandQueue* q) override {
    if (refuse_lists) return nullptr;
    // The cast is unchecked: q must be a queue made by CreateCommandQueue above.
    auto list = d_.CreateCommandList(static_cast<CountingQueue*>(q)->inner());
    // A null from the real device stays null instead of becoming a wrapper around nothing, so
    // callers meet a real failure just as they meet a staged one.
    return list ? std::make_unique<BarrierList>(std::move(list), barriers_mutex, barriers) : nullptr;
  }
  std::unique_ptr<Fence> CreateFence() override { return refuse_fences ? nullptr : d_.CreateFence(); }
  std::unique_ptr<SwapChain> CreateSwapChain(CommandQueue* q, WindowHandle w, uint32_t n, Format f,
                                             uint32_t latency) override {
    // The same rule for q holds here as in CreateCommandList.
    return d_.CreateSwapChain(static_cast<CountingQueue*>(q)->inner(), w, n, f, latency);
  }
  // The `refused_buffer`-th buffer is refused; the `unmapped_buffer`-th is
  // made in device memory, so it cannot be mapped.
  std::unique_ptr<Buffer> CreateBuffer(const BufferDesc& b) override {
    // Refused requests are counted too, from 1. With refused_buffer = 2 the first call succeeds,
    // the second returns null and the third succeeds; 0 refuses nothing, as the count is already 1
    // at the first comparison.
    if (++buffers == refused_buffer) return nullptr;
    BufferDesc made = b;
    // Uses the number raised above, so both settings refer to the same sequence of requests; if
    // they name the same one, the refusal wins.
    if (buffers == unmapped_buffer) made.heap = HeapType::kDefault;
    return d_.CreateBuffer(made);
  }
  std::unique_ptr<PipelineLayout> CreatePipelineLayout(const PipelineLayoutDesc& l) override {
    // A refused request uses up its number, so trying again gets the next one and reaches the real
    // device.
    return ++layouts == refused_layout ? nullptr : d_.CreatePipelineLayout(l);
  }
  std::unique_ptr<Shader> CreateShader(std::span<const uint8_t> code, const char* entry, ShaderFormat f) override {
    // Unlike the numbered refusals, this one holds for every call until the flag is cleared.
    return refuse_shaders ? nullptr : d_.CreateShader(code, entry, f);
  }
  std::unique_ptr<Pipeline> CreateGraphicsPipeline(const GraphicsPipelineDesc& p) override {
    return ++graphics_pipelines == refused_graphics_pipeline ? nullptr : d_.CreateGraphicsPipeline(p);
  }
  // With `export_on_zero` the exported memory comes as descriptor 0 (standard
  // input's is replaced).
  std::unique_ptr<Texture> CreateExportedTexture(const TextureDesc& t, int* fd, uint64_t* size) override {
    auto texture = d_.CreateExportedTexture(t, fd, size);
    // Memory exported as descriptor 7, say, is duplicated onto 0, 7 is closed and the caller is
    // given 0. A descriptor that is already 0 must skip this, since the close would then drop the
    // only one.
    if (texture && export_on_zero && *fd > 0) {
      ::dup2(*fd, 0);
      ::close(*fd);
      *fd = 0;
    }
    return texture;
  }
  std::unique_ptr<Texture> ImportTexture(const TextureDesc& t, int fd, uint64_t size) override {
    // The descriptor is noted but not closed, so a test can check through refused_fd what the
    // caller did with it.
    if (++imports == refused_import) {
      refused_fd = fd;
      return nullptr;
    }
    return d_.ImportTexture(t, fd, size);
  }
  // Positions in the counts below. To refuse the next import at any point, set refused_import to
  // imports + 1; a number already passed has no effect.
  int refused_import = 0, refused_layout = 0, refused_graphics_pipeline = 0, refused_buffer = 0, unmapped_buffer = 0;
  bool refuse_shaders = false, refuse_lists = false, refuse_fences = false, export_on_zero = false;
  // Public so that a test can hold it while reading `barriers` if other threads may still be
  // recording.
  std::mutex barriers_mutex;
  std::vector<TextureBarrier> barriers;
  // refused_fd starts at -1 because 0 is a descriptor that can really be refused, as with
  // export_on_zero.
  int imports = 0, layouts = 0, graphics_pipelines = 0, buffers = 0, refused_fd = -1;
};

}  // namespace tb::test
