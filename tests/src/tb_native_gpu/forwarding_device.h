/*
 * Implements the whole render device interface by one-line delegation to a device held by
 * reference, with no state beyond that reference. A subclass overrides just the calls it wants to
 * observe or fail, and reaches the real work through the protected reference. Arguments and
 * results pass through unchanged, so callers get the inner device's own objects.
 */
#pragma once
// A device that hands every call to another, for test stand-ins that watch or
// refuse a few calls and pass the rest on.
#include <cstdint>
#include <memory>
#include <span>

#include "rex/render/render.h"

namespace tb::test {

// Each method goes straight to its namesake on the inner device, not through another method here.
// A subclass that overrides CreateTexture therefore does not see textures made by
// CreateExportedTexture or ImportTexture; it must override those too.
class ForwardingDevice : public rex::render::Device {
 public:
  // Takes no ownership: the inner device must outlive this wrapper.
  explicit ForwardingDevice(rex::render::Device& inner) : d_(inner) {}
  // The reference points into the inner device. A subclass that reports a different description
  // needs storage of its own that lives as long as callers use it.
  const rex::render::DeviceDescription& Description() const override { return d_.Description(); }
  uint32_t SampleCountsSupported(rex::render::Format f) const override { return d_.SampleCountsSupported(f); }
  bool SupportsSampledFormat(rex::render::Format f) const override { return d_.SupportsSampledFormat(f); }
  std::unique_ptr<rex::render::CommandQueue> CreateCommandQueue() override { return d_.CreateCommandQueue(); }
  // The queue pointer is handed on as it is, so a subclass that wraps queues must unwrap them
  // before forwarding here and in CreateSwapChain.
  std::unique_ptr<rex::render::CommandList> CreateCommandList(rex::render::CommandQueue* q) override {
    return d_.CreateCommandList(q);
  }
  std::unique_ptr<rex::render::Fence> CreateFence() override { return d_.CreateFence(); }
  std::unique_ptr<rex::render::Semaphore> CreateSemaphore() override { return d_.CreateSemaphore(); }
  std::unique_ptr<rex::render::SwapChain> CreateSwapChain(rex::render::CommandQueue* q, rex::render::WindowHandle w,
                                                          uint32_t count, rex::render::Format f,
                                                          uint32_t latency) override {
    return d_.CreateSwapChain(q, w, count, f, latency);
  }
  std::unique_ptr<rex::render::Buffer> CreateBuffer(const rex::render::BufferDesc& b) override {
    return d_.CreateBuffer(b);
  }
  std::unique_ptr<rex::render::Texture> CreateTexture(const rex::render::TextureDesc& t) override {
    return d_.CreateTexture(t);
  }
  std::unique_ptr<rex::render::Framebuffer> CreateFramebuffer(const rex::render::FramebufferDesc& f) override {
    return d_.CreateFramebuffer(f);
  }
  std::unique_ptr<rex::render::DescriptorSet> CreateDescriptorSet(const rex::render::DescriptorSetDesc& s) override {
    return d_.CreateDescriptorSet(s);
  }
  uint32_t DescriptorCount(const rex::render::DescriptorRange& r) const override { return d_.DescriptorCount(r); }
  std::unique_ptr<rex::render::PipelineLayout> CreatePipelineLayout(const rex::render::PipelineLayoutDesc& l) override {
    return d_.CreatePipelineLayout(l);
  }
  std::unique_ptr<rex::render::Shader> CreateShader(std::span<const uint8_t> code, const char* entry,
                                                    rex::render::ShaderFormat f) override {
    return d_.CreateShader(code, entry, f);
  }
  std::unique_ptr<rex::render::Pipeline> CreateGraphicsPipeline(const rex::render::GraphicsPipelineDesc& p) override {
    return d_.CreateGraphicsPipeline(p);
  }
  std::unique_ptr<rex::render::Pipeline> CreateComputePipeline(const rex::render::ComputePipelineDesc& p) override {
    return d_.CreateComputePipeline(p);
  }
  std::unique_ptr<rex::render::Sampler> CreateSampler(const rex::render::SamplerDesc& s) override {
    return d_.CreateSampler(s);
  }
  std::unique_ptr<rex::render::QueryPool> CreateQueryPool(uint32_t n) override { return d_.CreateQueryPool(n); }
  void WaitIdle() override { d_.WaitIdle(); }
  // Asked anew on every call, never cached, so a change in the inner device shows at once.
  bool Lost() const override { return d_.Lost(); }
  bool CanShareTextures() const override { return d_.CanShareTextures(); }
  // The inner device writes through the caller's own pointers; an override that refuses without
  // forwarding leaves both values untouched unless it sets them.
  std::unique_ptr<rex::render::Texture> CreateExportedTexture(const rex::render::TextureDesc& t, int* fd,
                                                              uint64_t* size) override {
    return d_.CreateExportedTexture(t, fd, size);
  }
  // The descriptor is neither duplicated nor closed here, so who owns it afterwards is settled by
  // the inner device alone.
  std::unique_ptr<rex::render::Texture> ImportTexture(const rex::render::TextureDesc& t, int fd,
                                                      uint64_t size) override {
    return d_.ImportTexture(t, fd, size);
  }

 protected:
  // Calls made through this reference skip the subclass's overrides, which lets an override
  // forward without calling itself again.
  rex::render::Device& d_;
};

}  // namespace tb::test
