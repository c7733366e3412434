/*
 * Keeps an entry for every slot beside the live descriptor set. Until the first Bind a write goes
 * to both; afterwards it changes only the entry and marks the table changed. The next Bind fills a
 * fresh set from the entries and parks the old one under its frame number. The bound flag is not
 * cleared again, so the writes between two binds, however many, cost one fresh set.
 */
#include "tb_native_gpu/device/descriptor_versions.h"

#include <algorithm>

namespace tb::native {

using namespace rex::render;

std::unique_ptr<VersionedSet> VersionedSet::Create(Device& device, const DescriptorSetDesc& desc) {
  std::unique_ptr<VersionedSet> v(new VersionedSet(device, desc));
  v->set_ = device.CreateDescriptorSet({v->ranges_.data(), uint32_t(v->ranges_.size())});
  if (!v->set_) return nullptr;
  return v;
}

VersionedSet::VersionedSet(Device& device, const DescriptorSetDesc& desc)
    : device_(device), ranges_(desc.ranges, desc.ranges + desc.range_count) {
  // Slots number the descriptors of all ranges in one run: ranges of 16 and 4 give slots 0 to 19.
  uint32_t slots = 0;
  for (const auto& r : ranges_) slots += r.count;
  entries_.resize(slots);
}

VersionedSet::Entry* VersionedSet::entry(uint32_t slot) { return slot < entries_.size() ? &entries_[slot] : nullptr; }

void VersionedSet::write(DescriptorSet& set, uint32_t slot, const Entry& e) const {
  // Null members are skipped, so a slot that was never given anything stays unwritten in the fresh
  // set.
  if (e.texture) set.SetTexture(slot, e.texture, e.layout);
  if (e.sampler) set.SetSampler(slot, e.sampler);
  if (e.buffer) set.SetBuffer(slot, e.buffer, e.offset, e.size);
}

void VersionedSet::SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout) {
  Entry* e = entry(slot);
  if (!e || !texture) return;
  e->texture = texture, e->layout = layout;
  ++writes_;
  if (bound_) changed_ = true;
  else set_->SetTexture(slot, texture, layout);
}

void VersionedSet::SetSampler(uint32_t slot, const Sampler* sampler) {
  Entry* e = entry(slot);
  if (!e) return;
  e->sampler = sampler;
  ++writes_;
  if (bound_) changed_ = true;
  else set_->SetSampler(slot, sampler);
}

void VersionedSet::SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) {
  Entry* e = entry(slot);
  if (!e) return;
  e->buffer = buffer, e->offset = offset, e->size = size;
  ++writes_;
  if (bound_) changed_ = true;
  else set_->SetBuffer(slot, buffer, offset, size);
}

DescriptorWrite VersionedSet::Held(uint32_t slot) const {
  if (slot >= entries_.size()) return {slot};
  const Entry& e = entries_[slot];
  return {slot, e.texture, e.layout, e.sampler};
}

void VersionedSet::Forget(const Texture* texture) {
  if (!texture) return;
  for (uint32_t slot = 0; slot < entries_.size(); ++slot) {
    if (entries_[slot].texture != texture) continue;
    // The fallback goes through SetTexture and so follows the bound rule. Without one, or when the
    // fallback itself is forgotten, the entry is just emptied.
    if (fallback_ && fallback_ != texture)
      SetTexture(slot, fallback_, TextureLayout::kShaderRead);
    else
      entries_[slot].texture = nullptr, ++writes_;
  }
}

DescriptorSet* VersionedSet::Bind(uint64_t frame) {
  if (changed_) {
    // A set replaced in frame 10 is kept through frame 12 and released by a changed Bind in frame
    // 13.
    std::erase_if(retired_, [&](const Retired& r) { return r.frame + 3 <= frame; });
    // Without a fresh set the bound one goes on being used, its new entries
    // unseen, rather than changed under the GPU.
    if (auto fresh = device_.CreateDescriptorSet({ranges_.data(), uint32_t(ranges_.size())})) {
      for (uint32_t slot = 0; slot < entries_.size(); ++slot) write(*fresh, slot, entries_[slot]);
      retired_.push_back({frame, std::move(set_)});
      set_ = std::move(fresh);
      ++versions_;
      changed_ = false;
    }
  }
  bound_ = true;
  return set_.get();
}

}  // namespace tb::native
