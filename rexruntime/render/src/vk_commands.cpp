// Recording and submission: command lists, the queue, fences, semaphores
// and timestamp queries.
#include <algorithm>
#include <cstring>

#include "vk_objects.h"

namespace rex::render::vk {
namespace {

// Turns the renderer's calls into Vulkan commands, holding back work that can be merged or
// dropped. A list runs from Begin through recording to End, and the queue's Execute then submits
// it, optionally advancing a fence that WaitForFence blocks on. Within a list, whole clears wait
// for begin_rendering and indexed draws wait in a batch. A command that changes what waiting draws
// would see must call flush_draws first, and one not allowed inside rendering must call
// end_rendering. The remembered bindings let repeated state be skipped, so they have to match what
// was really recorded.
class VkQueryPoolImpl final : public QueryPool {
 public:
  VkQueryPoolImpl(Context& c, uint32_t count) : c_(c), count_(count) {}
  ~VkQueryPoolImpl() override { vkDestroyQueryPool(c_.device, pool, nullptr); }
  uint32_t count() const override { return count_; }
  bool GetTimestamps(uint32_t first, std::span<uint64_t> out) override {
    // The range must lie wholly inside the pool: with 8 queries, first 6 and 3 results asked for,
    // 6 + 3 = 9 is refused. An empty span also gives false.
    if (out.empty() || first + out.size() > count_) return false;
    // No wait flag is passed, so queries the GPU has not yet written make this return false at
    // once instead of blocking.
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

class VkCommandListImpl final : public CommandList {
 public:
  VkCommandListImpl(Context& c) : c_(c) {}
  // Destroying the pool also frees the command buffer allocated from it, so cmd needs no call of
  // its own. The GPU must have finished with the list by then.
  ~VkCommandListImpl() override { vkDestroyCommandPool(c_.device, pool, nullptr); }

  // Starts a fresh recording. Resetting the pool discards the earlier commands, so the GPU must be
  // done with the previous submission, which a caller can ensure through WaitForFence.
  void Begin() override {
    vkResetCommandPool(c_.device, pool, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &info);
    open_ = true;
    // A new command buffer inherits no state from the last one. Whatever is remembered has to be
    // forgotten here, or a later setter would take its value as already set and leave out a bind
    // the new recording needs.
    framebuffer_ = nullptr;
    bound_ = {};
    pending_ = {};
    batch_.clear();
    pushed_.layout = VK_NULL_HANDLE;
    vertex_shift_ = index_shift_ = vertex_stride_ = 0;
  }
  void End() override {
    // Rendering must be closed before the command buffer ends. This also sends out the waiting
    // draws and performs clears that no draw followed, so a list that only clears still has its
    // effect.
    end_rendering();
    vkEndCommandBuffer(cmd);
    open_ = false;
  }
  bool IsOpen() const override { return open_; }

  void Barriers(std::span<const TextureBarrier> textures, std::span<const BufferBarrier> buffers) override {
    // These barriers are recorded outside rendering, and the draws made so far have to come before
    // them.
    end_rendering();
    for (const auto& b : textures)
      transition(tex(b.texture), to_vk(b.layout, tex(b.texture)->depth()), b.external);
    // Buffer barriers are not handled one by one: any number of them becomes a single global
    // memory barrier.
    if (!buffers.empty()) memory_barrier();
  }
  void CopyBuffer(const Buffer* dst, uint64_t dst_offset, const Buffer* src, uint64_t src_offset,
                  uint64_t size) override {
    end_rendering();
    VkBufferCopy region{src_offset, dst_offset, size};
    vkCmdCopyBuffer(cmd, buf(src)->buffer, buf(dst)->buffer, 1, &region);
  }
  // Describes one mip and one array layer of a copy between buffer and texture. The row length is
  // in texels, not bytes, and Vulkan reads 0 as tightly packed rows. A footprint depth of 0 is
  // taken as 1, so 2D callers may leave it unset.
  VkBufferImageCopy image_copy(const VkTextureImpl* t, TextureRegion r, BufferFootprint fp) {
    VkBufferImageCopy c{};
    c.bufferOffset = fp.offset;
    c.bufferRowLength = fp.row_texels;
    c.imageSubresource = {t->aspect(), r.mip, r.layer, 1};
    c.imageOffset = {int32_t(r.x), int32_t(r.y), int32_t(r.z)};
    c.imageExtent = {fp.width, fp.height, std::max(fp.depth, 1u)};
    return c;
  }
  void CopyBufferToTexture(const Texture* dst, TextureRegion region, const Buffer* src,
                           BufferFootprint fp) override {
    // Vulkan allows no transfer commands inside rendering, so every copy here ends it first. The
    // next draw begins it again, loading what was stored.
    end_rendering();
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
  // Copies mip 0 of layer 0 only. The extent is taken from the source, so the destination must be
  // at least that large.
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
  // Resolves the colour of mip 0, layer 0, with the extent taken from the source. Vulkan requires
  // a multisampled source and a single-sampled destination.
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
    if (fb == framebuffer_) return;
    // Must run before the pointer changes: pending clears and waiting draws belong to the old
    // framebuffer, and ending its rendering carries them out there.
    end_rendering();
    framebuffer_ = fb;
  }
  // Cuts the rectangles to the framebuffer and drops those left empty; no rectangles at all means
  // the whole area. In a 100 wide framebuffer, left -10 and right 50 become 0 and 50, while left
  // 120 and right 150 both become 100 and the rectangle is dropped. Needs a framebuffer set.
  std::vector<VkClearRect> clear_rects(std::span<const Rect> rects) {
    std::vector<VkClearRect> out;
    uint32_t w = framebuffer_->width(), h = framebuffer_->height();
    if (rects.empty()) out.push_back({{{0, 0}, {w, h}}, 0, 1});
    for (const auto& r : rects) {
      int32_t l = std::clamp(r.left, 0, int32_t(w)), t = std::clamp(r.top, 0, int32_t(h));
      // Using l and t as the lower bounds turns an inverted rectangle into an empty one, so the
      // unsigned width and height below cannot wrap.
      int32_t rr = std::clamp(r.right, l, int32_t(w)), b = std::clamp(r.bottom, t, int32_t(h));
      if (rr > l && b > t) out.push_back({{{l, t}, {uint32_t(rr - l), uint32_t(b - t)}}, 0, 1});
    }
    return out;
  }
  // A clear of the whole framebuffer before rendering has begun becomes the
  // load operation of the rendering it begins: a software driver clears its
  // tiles on its raster threads then, where a clear inside rendering waits
  // for the threads and fills the image on the recording one.
  bool covers_all(std::span<const Rect> rects) const {
    if (rects.empty()) return true;
    if (rects.size() != 1) return false;
    const Rect& r = rects[0];
    return r.left <= 0 && r.top <= 0 && r.right >= int32_t(framebuffer_->width()) &&
           r.bottom >= int32_t(framebuffer_->height());
  }
  void ClearColor(uint32_t attachment, std::array<float, 4> rgba, std::span<const Rect> rects) override {
    if (!framebuffer_ || attachment >= framebuffer_->desc().colour.size()) return;
    // Once rendering has begun its load operations are fixed, so only a clear made before then can
    // wait. Clearing the same attachment again before the first draw just replaces the value, and
    // clearing attachment 2 sets bit 1 << 2 = 4.
    if (!rendering_ && attachment < kMaxColourAttachments && covers_all(rects)) {
      pending_.colour |= 1u << attachment;
      std::memcpy(pending_.values[attachment].color.float32, rgba.data(), sizeof(float) * 4);
      return;
    }
    begin_rendering();
    // Draws still in the batch were issued before this clear; recorded after it, they would show
    // up over the cleared area.
    flush_draws();
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    a.colorAttachment = attachment;
    std::memcpy(a.clearValue.color.float32, rgba.data(), sizeof(float) * 4);
    auto r = clear_rects(rects);
    // Vulkan wants at least one rectangle, and the list is empty when all of them fell outside the
    // framebuffer.
    if (!r.empty()) vkCmdClearAttachments(cmd, 1, &a, uint32_t(r.size()), r.data());
  }
  void ClearDepthStencil(bool depth, bool stencil, float d, uint32_t s, std::span<const Rect> rects) override {
    // The depth formats here have no stencil: a stencil clear clears nothing more.
    if (!framebuffer_ || !framebuffer_->desc().depth || !(depth || stencil)) return;
    // Deferred as in ClearColor, with the stencil value carried along only because Vulkan keeps
    // the two in one structure.
    if (depth && !rendering_ && covers_all(rects)) {
      pending_.depth = true;
      pending_.depth_value = {d, s};
      return;
    }
    begin_rendering();
    flush_draws();
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    a.clearValue.depthStencil = {d, s};
    if (!depth) return;
    auto r = clear_rects(rects);
    if (!r.empty()) vkCmdClearAttachments(cmd, 1, &a, uint32_t(r.size()), r.data());
  }

  // State equal to what the list last set is not set again: a software
  // driver revalidates much of its state on every change. Every graphics
  // pipeline takes viewports and scissors as dynamic state, so they outlive
  // pipeline binds.
  void SetViewports(std::span<const Viewport> viewports) override {
    VkViewport v[kMaxViewports];
    // Viewports beyond kMaxViewports are dropped, which keeps the fixed array within bounds.
    const uint32_t n = uint32_t(std::min<size_t>(viewports.size(), kMaxViewports));
    for (uint32_t i = 0; i < n; ++i) {
      const auto& x = viewports[i];
      v[i] = {x.x, x.y, x.width, x.height, x.min_depth, x.max_depth};
    }
    // Only a single viewport is compared with the remembered one. After a call with several,
    // viewport_set is false, so the next single viewport is recorded even if it equals the first
    // of them.
    if (!n || (n == 1 && bound_.viewport_set && std::memcmp(&bound_.viewport, v, sizeof(VkViewport)) == 0)) return;
    // Dynamic state applies to draws recorded after it, so waiting draws must go out under the old
    // viewport.
    flush_draws();
    vkCmdSetViewport(cmd, 0, n, v);
    bound_.viewport_set = n == 1;
    bound_.viewport = v[0];
  }
  void SetScissors(std::span<const Rect> rects) override {
    VkRect2D v[kMaxViewports];
    const uint32_t n = uint32_t(std::min<size_t>(rects.size(), kMaxViewports));
    for (uint32_t i = 0; i < n; ++i) {
      const auto& r = rects[i];
      // A rectangle whose right lies left of its left edge gets width 0 instead of wrapping to a
      // huge unsigned value: left 50 and right 20 give max(0, -30) = 0.
      v[i] = {{r.left, r.top}, {uint32_t(std::max(0, r.right - r.left)), uint32_t(std::max(0, r.bottom - r.top))}};
    }
    if (!n || (n == 1 && bound_.scissor_set && std::memcmp(&bound_.scissor, v, sizeof(VkRect2D)) == 0)) return;
    flush_draws();
    vkCmdSetScissor(cmd, 0, n, v);
    bound_.scissor_set = n == 1;
    bound_.scissor = v[0];
  }
  void SetPipeline(const Pipeline* p) override {
    auto* pipe = static_cast<const VkPipelineImpl*>(p);
    if (!pipe) return;
    const bool compute = pipe->bind_point == VK_PIPELINE_BIND_POINT_COMPUTE;
    // Vulkan keeps separate bind points for graphics and compute, so each has its own remembered
    // pipeline and binding one does not disturb the other.
    VkPipeline& last = compute ? bound_.compute_pipeline : bound_.graphics_pipeline;
    if (last == pipe->pipeline) return;
    flush_draws();
    vkCmdBindPipeline(cmd, pipe->bind_point, pipe->pipeline);
    last = pipe->pipeline;
    if (compute) return;
    // A vertex buffer move kept as a draw offset counts in the old stride.
    if (vertex_shift_ && pipe->vertex_stride != vertex_stride_) {
      auto& vertex = bound_.vertex[0];
      vertex.offset += uint64_t(vertex_shift_) * vertex_stride_;
      vkCmdBindVertexBuffers(cmd, 0, 1, &vertex.buffer, &vertex.offset);
      vertex_shift_ = 0;
    }
    vertex_stride_ = pipe->vertex_stride;
  }
  // Records nothing by itself. Descriptor sets and push constants set later use this layout, so it
  // has to be set before them.
  void SetGraphicsPipelineLayout(const PipelineLayout* l) override { graphics_layout_ = lay(l); }
  void SetComputePipelineLayout(const PipelineLayout* l) override { compute_layout_ = lay(l); }
  void bind_set(VkPipelineBindPoint point, const VkPipelineLayoutImpl* l, uint32_t index, const DescriptorSet* s) {
    if (!l || !s) return;
    VkDescriptorSet set = static_cast<const VkDescriptorSetImpl*>(s)->set;
    // Waiting draws must still see the sets bound when they were issued.
    flush_draws();
    vkCmdBindDescriptorSets(cmd, point, l->layout, index, 1, &set, 0, nullptr);
    // A bind in another layout may disturb the pushed set.
    if (point == VK_PIPELINE_BIND_POINT_GRAPHICS && l->layout != pushed_.layout) pushed_.layout = VK_NULL_HANDLE;
  }
  void SetGraphicsDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    bind_set(VK_PIPELINE_BIND_POINT_GRAPHICS, graphics_layout_, i, s);
  }
  void SetComputeDescriptorSet(uint32_t i, const DescriptorSet* s) override {
    bind_set(VK_PIPELINE_BIND_POINT_COMPUTE, compute_layout_, i, s);
  }
  // Pushes image and sampler descriptors straight into the command buffer for one set of the
  // graphics layout. Each write's flat slot is mapped to a binding and an array element through
  // the layout's push ranges, and neighbouring elements are merged. A push equal to the last one
  // is skipped, as long as no bind in another layout has come between.
  void PushGraphicsDescriptors(uint32_t index, std::span<const DescriptorWrite> writes) override {
    const VkPipelineLayoutImpl* l = graphics_layout_;
    if (!l || index >= l->push_ranges.size() || l->push_ranges[index].empty()) return;
    const auto same = [](const DescriptorWrite& a, const DescriptorWrite& b) {
      return a.slot == b.slot && a.texture == b.texture && a.layout == b.layout && a.sampler == b.sampler;
    };
    if (pushed_.layout == l->layout && pushed_.index == index &&
        std::equal(writes.begin(), writes.end(), pushed_.writes.begin(), pushed_.writes.end(), same))
      return;
    const auto& ranges = l->push_ranges[index];
    push_images_.clear();
    // The writes keep pointers into push_images_, so it must not reallocate while they are built.
    // At most one image is added per write, which makes this capacity enough.
    push_images_.reserve(writes.size());
    push_writes_.clear();
    for (const DescriptorWrite& w : writes) {
      // Slots number the elements of the ranges one after another. With counts 2 and 4, slot 3
      // passes the first range, leaving 3 - 2 = 1, and so means element 1 of binding 1.
      uint32_t element = w.slot, binding = 0;
      while (binding < ranges.size() && element >= ranges[binding].count) element -= ranges[binding++].count;
      // A slot past the last range, or an element at or beyond its binding's cap, is left out
      // without an error.
      if (binding == ranges.size() || element >= ranges[binding].cap) continue;
      const VkDescriptorType type = ranges[binding].type;
      VkDescriptorImageInfo image{};
      if (type == VK_DESCRIPTOR_TYPE_SAMPLER && w.sampler) {
        image.sampler = static_cast<const VkSamplerImpl*>(w.sampler)->sampler;
      } else if (type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE && w.texture) {
        image.imageView = tex(w.texture)->view;
        image.imageLayout = to_vk(w.layout, tex(w.texture)->depth());
      } else {
        // A write lacking the object its binding type calls for is left out; no null descriptor is
        // pushed for it.
        continue;
      }
      push_images_.push_back(image);
      // Runs of elements go as one write from the run's first element (mesa's
      // software driver puts every pushed write at its binding's start).
      if (!push_writes_.empty()) {
        VkWriteDescriptorSet& run = push_writes_.back();
        // An image is stored for each accepted write, so a run's images lie next to each other and
        // raising the count is enough. Elements 4, 5 and 6 of one binding become one write of 3
        // starting at 4; a gap starts a new write.
        if (run.dstBinding == binding && run.dstArrayElement + run.descriptorCount == element) {
          ++run.descriptorCount;
          continue;
        }
      }
      VkWriteDescriptorSet v{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
      v.dstBinding = binding;
      v.dstArrayElement = element;
      v.descriptorCount = 1;
      v.descriptorType = type;
      v.pImageInfo = &push_images_.back();
      push_writes_.push_back(v);
    }
    flush_draws();
    if (!push_writes_.empty())
      vkCmdPushDescriptorSetKHR(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, l->layout, index, uint32_t(push_writes_.size()),
                                push_writes_.data());
    pushed_.layout = l->layout;
    pushed_.index = index;
    // The full input is kept, including skipped writes, because the next call compares its own
    // input with it.
    pushed_.writes.assign(writes.begin(), writes.end());
  }
  // Push constants outlive pipeline binds of one layout; bytes equal to the
  // last ones pushed at the same place are not pushed again.
  void SetGraphicsPushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    if (!graphics_layout_) return;
    auto& last = bound_.push;
    // Only blocks of up to 64 bytes are remembered. Larger ones are pushed each time.
    const bool fits = b.size() <= sizeof last.bytes;
    if (fits && last.layout == graphics_layout_->layout && last.offset == offset && last.size == b.size() &&
        std::memcmp(last.bytes, b.data(), b.size()) == 0)
      return;
    flush_draws();
    vkCmdPushConstants(cmd, graphics_layout_->layout, graphics_layout_->push_stages, offset, uint32_t(b.size()), b.data());
    // The old record is cleared even when the new block is too large to keep. Otherwise a later
    // push equal to the old bytes would be taken as still in force and skipped.
    last = {};
    if (!fits) return;
    last.layout = graphics_layout_->layout;
    last.offset = offset;
    last.size = uint32_t(b.size());
    std::memcpy(last.bytes, b.data(), b.size());
  }
  void SetComputePushConstants(uint32_t offset, std::span<const uint8_t> b) override {
    // Compute push constants are not remembered, so each call with a layout set records them
    // again.
    flush_draws();
    if (compute_layout_)
      vkCmdPushConstants(cmd, compute_layout_->layout, compute_layout_->push_stages, offset, uint32_t(b.size()), b.data());
  }
  // A move of the bound vertex buffer (binding 0 of a pipeline with one
  // binding) or index buffer by whole vertices or indices is kept as the next
  // draws' offset in place of a bind, so those draws can go out in one call.
  void SetVertexBuffer(uint32_t binding, const Buffer* b, uint64_t offset) override {
    VkBuffer vb = buf(b)->buffer;
    VkDeviceSize o = offset;
    if (binding < kMaxVertexBuffers) {
      auto& last = bound_.vertex[binding];
      // Distance is measured from the offset really bound, not from the last one asked for. With a
      // bind at 64 and a stride of 32, a move to 160 gives 96 / 32 = 3 vertices of shift, and a
      // move back to 64 gives 0. An offset below the bound one cannot be expressed as a shift and
      // binds anew.
      if (binding == 0 && last.buffer == vb && o >= last.offset) {
        const uint64_t moved = o - last.offset;
        if (moved == 0) {
          vertex_shift_ = 0;
          return;
        }
        // A stride of 0 rules out shifting, and a move that is not whole vertices cannot be a
        // vertex offset; both fall through to a real bind.
        if (vertex_stride_ && moved % vertex_stride_ == 0 && moved / vertex_stride_ <= kMaxShift) {
          vertex_shift_ = uint32_t(moved / vertex_stride_);
          return;
        }
      } else if (last.buffer == vb && last.offset == o) {
        return;
      }
      last = {vb, o};
    }
    flush_draws();
    // The new bind already holds the full offset, so a leftover shift would count the move twice.
    if (binding == 0) vertex_shift_ = 0;
    vkCmdBindVertexBuffers(cmd, binding, 1, &vb, &o);
  }
  void SetIndexBuffer(const Buffer* b, uint64_t offset, bool i32) override {
    const VkIndexType type = i32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16;
    const uint64_t size = i32 ? 4 : 2;
    auto& last = bound_.index;
    // Works like the vertex shift, but the unit is the index size. With 16-bit indices bound at
    // 100, an offset of 112 gives (112 - 100) / 2 = 6 indices. A change of index type always needs
    // a new bind.
    if (last.buffer == buf(b)->buffer && bound_.index_type == type && offset >= last.offset &&
        (offset - last.offset) % size == 0 && (offset - last.offset) / size <= kMaxShift) {
      index_shift_ = uint32_t((offset - last.offset) / size);
      return;
    }
    flush_draws();
    last = {buf(b)->buffer, offset};
    bound_.index_type = type;
    index_shift_ = 0;
    vkCmdBindIndexBuffer(cmd, buf(b)->buffer, offset, type);
  }
  void Draw(uint32_t count, uint32_t instances, uint32_t first, uint32_t first_instance) override {
    begin_rendering();
    flush_draws();
    // Plain draws are not batched, so waiting indexed ones go out first to keep the order. The
    // vertex shift is added here because the bind itself was never recorded.
    vkCmdDraw(cmd, count, instances, first + vertex_shift_, first_instance);
  }
  // Indexed draws with nothing recorded between them wait to go out in one
  // multi-draw call where the device has it.
  void DrawIndexed(uint32_t count, uint32_t instances, uint32_t first, int32_t offset, uint32_t fi) override {
    begin_rendering();
    // The device takes fewer than its limit of draws in one call.
    if (!batch_.empty() &&
        (instances != batch_instances_ || fi != batch_first_instance_ || batch_.size() + 1 >= c_.multi_draw))
      flush_draws();
    batch_instances_ = instances;
    batch_first_instance_ = fi;
    // The shifts are applied now, so a later buffer move changes only later draws and the batch
    // can stay open across it.
    batch_.push_back({first + index_shift_, count, offset + int32_t(vertex_shift_)});
    // Without multi-draw nothing may wait, so each draw goes out at once as a batch of one.
    if (c_.multi_draw <= 1) flush_draws();
  }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override {
    // Vulkan forbids dispatches inside rendering.
    end_rendering();
    vkCmdDispatch(cmd, x, y, z);
  }
  void WriteTimestamp(QueryPool* pool_in, uint32_t index) override {
    auto* p = static_cast<VkQueryPoolImpl*>(pool_in);
    // Waiting draws have to be recorded first, or the time would be taken ahead of work issued
    // before it.
    flush_draws();
    if (p && index < p->count()) vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, p->pool, index);
  }
  void ResetQueries(QueryPool* pool_in, uint32_t first, uint32_t count) override {
    auto* p = static_cast<VkQueryPoolImpl*>(pool_in);
    if (!p || first >= p->count()) return;
    // Query resets are not allowed inside rendering either.
    end_rendering();
    // The count is cut to the end of the pool: with 8 queries, first 6 and count 10 reset min(10,
    // 2) = 2. The subtraction cannot wrap because first was checked above.
    vkCmdResetQueryPool(cmd, p->pool, first, std::min(count, p->count() - first));
  }

  Context& c_;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cmd = VK_NULL_HANDLE;

 private:
  // Records the waiting indexed draws and empties the batch. It relies on the bound state still
  // being that of the moment they were issued, which is why state changes call it before recording
  // anything.
  void flush_draws() {
    if (batch_.empty()) return;
    if (batch_.size() == 1) {
      const auto& d = batch_[0];
      vkCmdDrawIndexed(cmd, d.indexCount, batch_instances_, d.firstIndex, d.vertexOffset, batch_first_instance_);
    } else {
      // The null last argument makes each draw use the vertex offset in its own entry, so draws
      // with different shifts can share the call.
      vkCmdDrawMultiIndexedEXT(cmd, uint32_t(batch_.size()), batch_.data(), batch_instances_, batch_first_instance_,
                               sizeof(VkMultiDrawIndexedInfoEXT), nullptr);
    }
    batch_.clear();
  }
  // Makes all earlier writes visible to all later commands. It is broad on purpose of simplicity
  // in the call: no buffer, range or stage has to be named.
  void memory_barrier() {
    VkMemoryBarrier m{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    m.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    m.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &m, 0,
                         nullptr, 0, nullptr);
  }
  // Texture layouts are tracked on the texture, in recording order.
  void transition(const VkTextureImpl* t, VkImageLayout to, ExternalTransfer external = ExternalTransfer::kNone) {
    // A texture already in the wanted layout gets no barrier, except in an external transfer,
    // where queue family ownership has to move even if the layout stays.
    if (!t || (t->layout == to && external == ExternalTransfer::kNone)) return;
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = t->layout;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    // Acquire and release are the two halves of an ownership transfer between this queue family
    // and an external user. Each half leaves at 0 the access mask belonging to the other side,
    // where this queue does no work.
    if (external == ExternalTransfer::kAcquire) {
      b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
      b.dstQueueFamilyIndex = c_.family;
      b.srcAccessMask = 0;
    } else if (external == ExternalTransfer::kRelease) {
      b.srcQueueFamilyIndex = c_.family;
      b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
      b.dstAccessMask = 0;
    }
    b.image = t->image;
    b.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &b);
    // The next barrier takes its old layout from here. As this is updated while recording, lists
    // sharing a texture must be submitted in the order they were recorded.
    t->layout = to;
  }
  // Opens rendering on the current framebuffer if it is not already open, so draws can call it
  // freely. Without a framebuffer it does nothing.
  void begin_rendering() {
    if (rendering_ || !framebuffer_) return;
    const auto& d = framebuffer_->desc();
    // Layout changes of the attachments have to be recorded before rendering begins, hence a
    // separate pass ahead of building the attachment structures.
    for (auto* c : d.colour) transition(tex(c), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    if (d.depth) transition(tex(d.depth), VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
    std::vector<VkRenderingAttachmentInfo> colour;
    for (auto* c : d.colour) {
      VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      a.imageView = tex(c)->view;
      a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      // Loading is the default because rendering is often closed for a copy or dispatch and
      // reopened; earlier contents must survive that. Only a pending clear replaces it.
      a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      const uint32_t i = uint32_t(colour.size());
      if (i < kMaxColourAttachments && (pending_.colour & (1u << i))) {
        a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.clearValue = pending_.values[i];
      }
      colour.push_back(a);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (d.depth) {
      depth.imageView = tex(d.depth)->view;
      depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
      depth.loadOp = pending_.depth ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.clearValue.depthStencil = pending_.depth_value;
      depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    // Consumed clears are forgotten, or reopening rendering on the same framebuffer would wipe
    // what was drawn since.
    pending_ = {};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {framebuffer_->width(), framebuffer_->height()}};
    info.layerCount = 1;
    info.colorAttachmentCount = uint32_t(colour.size());
    info.pColorAttachments = colour.data();
    info.pDepthAttachment = d.depth ? &depth : nullptr;
    vkCmdBeginRendering(cmd, &info);
    rendering_ = true;
  }
  // Clears still waiting for rendering to begin are carried out first.
  void end_rendering() {
    // Opening rendering just to close it is enough to run the load-operation clears. Without this,
    // a clear followed by a copy would copy the old contents.
    if (!rendering_ && (pending_.colour || pending_.depth)) begin_rendering();
    if (!rendering_) return;
    // Draws are only valid inside rendering, so the batch must be empty before it closes.
    flush_draws();
    vkCmdEndRendering(cmd);
    rendering_ = false;
  }

  static constexpr uint32_t kMaxViewports = 16, kMaxVertexBuffers = 16, kMaxColourAttachments = 8;
  // The largest shift is 1073741823, about half of what a signed 32-bit vertex offset can hold, so
  // the cast in DrawIndexed does not overflow.
  static constexpr uint64_t kMaxShift = 0x3FFFFFFF;  // leaves room in a draw's 32-bit offsets
  // Whole-framebuffer clears made before rendering began.
  struct PendingClears {
    uint32_t colour = 0;  // a bit per colour attachment
    VkClearValue values[kMaxColourAttachments]{};
    bool depth = false;
    VkClearDepthStencilValue depth_value{};
  };
  PendingClears pending_;
  struct BoundBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
  };
  // What the list has set since Begin.
  struct Bound {
    VkPipeline graphics_pipeline = VK_NULL_HANDLE, compute_pipeline = VK_NULL_HANDLE;
    bool viewport_set = false, scissor_set = false;
    VkViewport viewport{};
    VkRect2D scissor{};
    BoundBuffer vertex[kMaxVertexBuffers];
    BoundBuffer index;
    // Matches neither index type, so it cannot be mistaken for a bound one.
    VkIndexType index_type = VK_INDEX_TYPE_MAX_ENUM;
    struct {
      VkPipelineLayout layout = VK_NULL_HANDLE;
      uint32_t offset = 0, size = 0;
      uint8_t bytes[64];
    } push;
  };
  Bound bound_;
  // The last descriptors pushed, and the arrays a push is written in.
  struct {
    VkPipelineLayout layout = VK_NULL_HANDLE;
    uint32_t index = 0;
    std::vector<DescriptorWrite> writes;
  } pushed_;
  std::vector<VkDescriptorImageInfo> push_images_;
  std::vector<VkWriteDescriptorSet> push_writes_;
  // Indexed draws issued but not yet recorded, with shifts already added. It is non-empty only
  // while rendering is open.
  std::vector<VkMultiDrawIndexedInfoEXT> batch_;
  uint32_t batch_instances_ = 0, batch_first_instance_ = 0;
  uint32_t vertex_shift_ = 0, index_shift_ = 0;  // in vertices and indices
  uint32_t vertex_stride_ = 0;                   // the bound graphics pipeline's one binding's
  bool open_ = false;
  bool rendering_ = false;
  // Not owned. It must stay alive until its rendering has ended, as beginning rendering and clears
  // read it.
  const Framebuffer* framebuffer_ = nullptr;
  const VkPipelineLayoutImpl* graphics_layout_ = nullptr;
  const VkPipelineLayoutImpl* compute_layout_ = nullptr;
};

class VkQueueImpl final : public CommandQueue {
 public:
  VkQueueImpl(Context& c) : c_(c) {}
  // Submits the lists in the order given. Each must have been ended, and the binary semaphores
  // passed in are waited on before, or signalled after, the whole group.
  void Execute(std::span<CommandList* const> lists, std::span<Semaphore* const> waits,
               std::span<Semaphore* const> signals, Fence* fence_in) override {
    std::vector<VkCommandBuffer> cmds;
    for (auto* l : lists) cmds.push_back(static_cast<VkCommandListImpl*>(l)->cmd);
    std::vector<VkSemaphore> wait_sems, signal_sems;
    std::vector<VkPipelineStageFlags> stages;
    std::vector<uint64_t> wait_values, signal_values;
    for (auto* s : waits) {
      wait_sems.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
      // Binary semaphores ignore their value, but the timeline structure needs one entry per
      // semaphore in the same order, so zeros fill the places.
      wait_values.push_back(0);
    }
    for (auto* s : signals) {
      signal_sems.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
      signal_values.push_back(0);
    }
    auto* fence = static_cast<VkFenceImpl*>(fence_in);
    if (fence) {
      signal_sems.push_back(fence->timeline);
      // A fence is a counter that each submission raises: if the last value was 4, this one
      // signals 5, and a wait for 5 ends when the group completes. No reset is needed between
      // uses.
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
    // Vulkan requires that a queue is not used by two threads at once. The lock covers submissions
    // made through this object.
    std::lock_guard lock(mutex_);
    VkResult r = c_.note(vkQueueSubmit(c_.queue, 1, &info, VK_NULL_HANDLE));
    if (r != VK_SUCCESS) log()->error("Vulkan queue submission failed: {}", int(r));
  }
  // Blocks without a time limit until the fence's latest submitted value is reached. A null fence,
  // or one with value 0, meaning no submission has used it, returns at once.
  void WaitForFence(Fence* fence_in) override {
    auto* fence = static_cast<VkFenceImpl*>(fence_in);
    if (!fence || !fence->last_signalled) return;
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &fence->timeline;
    info.pValues = &fence->last_signalled;
    c_.note(vkWaitSemaphores(c_.device, &info, UINT64_MAX));
  }
  Context& c_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<CommandQueue> VkDeviceImpl::CreateCommandQueue() { return std::make_unique<VkQueueImpl>(*c_); }
std::unique_ptr<CommandList> VkDeviceImpl::CreateCommandList(CommandQueue*) {
  auto l = std::make_unique<VkCommandListImpl>(*c_);
  VkCommandPoolCreateInfo p{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  p.queueFamilyIndex = c_->family;
  // No flag for resetting single command buffers is given, which is why Begin resets the pool as a
  // whole. The list's destructor cleans up on a failed return, since destroying a null pool is a
  // no-op.
  if (vkCreateCommandPool(c_->device, &p, nullptr, &l->pool) != VK_SUCCESS) return nullptr;
  VkCommandBufferAllocateInfo a{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  a.commandPool = l->pool;
  a.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  a.commandBufferCount = 1;
  if (vkAllocateCommandBuffers(c_->device, &a, &l->cmd) != VK_SUCCESS) return nullptr;
  return l;
}
std::unique_ptr<Fence> VkDeviceImpl::CreateFence() {
  auto f = std::make_unique<VkFenceImpl>(*c_);
  VkSemaphoreTypeCreateInfo t{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  // The initial value stays 0 through zero-initialisation, below any value Execute signals, so a
  // wait cannot end early.
  t.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  info.pNext = &t;
  if (vkCreateSemaphore(c_->device, &info, nullptr, &f->timeline) != VK_SUCCESS) return nullptr;
  return f;
}
std::unique_ptr<Semaphore> VkDeviceImpl::CreateSemaphore() {
  auto s = std::make_unique<VkSemaphoreImpl>(*c_);
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  if (vkCreateSemaphore(c_->device, &info, nullptr, &s->semaphore) != VK_SUCCESS) return nullptr;
  return s;
}
std::unique_ptr<QueryPool> VkDeviceImpl::CreateQueryPool(uint32_t count) {
  auto q = std::make_unique<VkQueryPoolImpl>(*c_, count);
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = count;
  if (vkCreateQueryPool(c_->device, &info, nullptr, &q->pool) != VK_SUCCESS) return nullptr;
  // Vulkan requires queries to be reset before their first use. Doing it from the host here means
  // a new pool needs no ResetQueries recorded before the first timestamp.
  vkResetQueryPool(c_->device, q->pool, 0, count);
  return q;
}

}  // namespace rex::render::vk
