// Descriptor sets (one pool each) and the pipeline layouts built from their
// descriptions.
#include <algorithm>

#include "rex/render/vulkan.h"
#include "vk_objects.h"

namespace rex::render::vk {

// Builds descriptor set layouts, descriptor sets and pipeline layouts from the interface's
// descriptions. Sets and pipeline layouts both go through make_set_layout, so equal descriptions
// give identically defined layouts, which Vulkan requires when a set is bound. Range i becomes
// binding i, while callers address descriptors by one flat slot number across all ranges.
// CreateDescriptorSet records the counts, caps and types of the ranges, and the Set methods use
// them to find the binding for a slot and write it at once.
VkDescriptorSetLayout make_set_layout(Context& c, const DescriptorSetDesc& d) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  std::vector<VkDescriptorBindingFlags> binding_flags;
  // Keeps the sampler handles alive until the layout is created, as pImmutableSamplers points into
  // these lists. When the outer vector grows, the inner ones are moved and keep their storage, so
  // earlier pointers stay valid.
  std::vector<std::vector<VkSampler>> immutable;
  for (uint32_t i = 0; i < d.range_count; ++i) {
    const auto& r = d.ranges[i];
    VkDescriptorSetLayoutBinding b{};
    b.binding = i;
    b.descriptorType = to_vk(r.type);
    // The capped count, which may be below the described one; locate refuses the slots in between.
    b.descriptorCount = c.cap(r);
    // The stages pipelines have, not every stage there is: a software driver
    // prepares each bound stage's textures and buffers again at every draw.
    b.stageFlags = to_vk_stages(shader_stage::kAll);
    if (r.immutable_samplers) {
      auto& list = immutable.emplace_back();
      for (uint32_t k = 0; k < r.count; ++k)
        list.push_back(static_cast<const VkSamplerImpl*>(r.immutable_samplers[k])->sampler);
      b.pImmutableSamplers = list.data();
    }
    bindings.push_back(b);
    // Large texture tables are legal only in update-after-bind sets;
    // partially bound, so slots that no draw reads need no descriptor.
    // Pushed sets are never updated after a bind.
    binding_flags.push_back(c.after_bind && !d.push && VulkanRangeUpdatesAfterBind(r)
                                ? VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                                      VK_DESCRIPTOR_BINDING_UPDATE_UNUSED_WHILE_PENDING_BIT
                                : 0);
  }
  bool after_bind = std::any_of(binding_flags.begin(), binding_flags.end(), [](auto f) { return f != 0; });
  VkDescriptorSetLayoutBindingFlagsCreateInfo flags_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
  flags_info.bindingCount = uint32_t(binding_flags.size());
  flags_info.pBindingFlags = binding_flags.data();
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // The flags array runs parallel to the bindings, one entry for each, zero where nothing special
  // applies.
  if (c.after_bind) info.pNext = &flags_info;
  // Vulkan requires this flag once a binding is update-after-bind, and then a pool with the
  // matching flag, which CreateDescriptorSet sets from the same c.after_bind.
  if (after_bind) info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
  if (d.push) info.flags |= VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  info.bindingCount = uint32_t(bindings.size());
  info.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  vkCreateDescriptorSetLayout(c.device, &info, nullptr, &layout);
  return layout;
}

// Slot -> (binding, array element).
bool VkDescriptorSetImpl::locate(uint32_t slot, uint32_t* binding, uint32_t* element) const {
  // Each range that does not hold the slot takes its count off it. With counts {4, 2}, slot 5
  // becomes 1 after the first range and ends as binding 1, element 1.
  for (size_t i = 0; i < range_counts.size(); ++i) {
    if (slot < range_counts[i]) {
      *binding = uint32_t(i);
      *element = slot;
      // Slots are numbered by the described counts, not the caps, so a lowered cap does not shift
      // later ranges. With count 100 and cap 64, slot 70 is refused but slot 100 still starts the
      // next range.
      return slot < range_caps[i];
    }
    slot -= range_counts[i];
  }
  return false;
}
void VkDescriptorSetImpl::SetTexture(uint32_t slot, const Texture* texture, TextureLayout layout_wanted) {
  uint32_t binding, element;
  // A null texture or a slot outside the caps leaves the descriptor as it was, without any report.
  if (!texture || !locate(slot, &binding, &element)) return;
  VkDescriptorImageInfo image{};
  image.imageView = tex(texture)->view;
  // This must be the layout the image is in when the shader reads it; the write itself performs no
  // transition.
  image.imageLayout = to_vk(layout_wanted, tex(texture)->depth());
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set;
  w.dstBinding = binding;
  w.dstArrayElement = element;
  w.descriptorCount = 1;
  w.descriptorType = range_types[binding];
  // Vulkan accesses storage images in the general layout, so the caller's choice is overridden.
  if (w.descriptorType == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE) image.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  w.pImageInfo = &image;
  vkUpdateDescriptorSets(c_.device, 1, &w, 0, nullptr);
}
void VkDescriptorSetImpl::SetSampler(uint32_t slot, const Sampler* sampler) {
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
void VkDescriptorSetImpl::SetBuffer(uint32_t slot, const Buffer* buffer, uint64_t offset, uint64_t size) {
  uint32_t binding, element;
  if (!buffer || !locate(slot, &binding, &element)) return;
  const VkDescriptorType type = range_types[binding];
  // A buffer can't be written to a texture or sampler binding, so such a call does nothing.
  if (type != VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER && type != VK_DESCRIPTOR_TYPE_STORAGE_BUFFER) return;
  // Size 0 means from the offset to the end of the buffer.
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

std::unique_ptr<DescriptorSet> VkDeviceImpl::CreateDescriptorSet(const DescriptorSetDesc& d) {
  auto s = std::make_unique<VkDescriptorSetImpl>(*c_);
  s->layout = make_set_layout(*c_, d);
  std::vector<VkDescriptorPoolSize> sizes;
  for (uint32_t i = 0; i < d.range_count; ++i) {
    // Vulkan rejects a pool size of zero descriptors, so a cap of 0 still reserves 1.
    sizes.push_back({to_vk(d.ranges[i].type), std::max(c_->cap(d.ranges[i]), 1u)});
    s->range_counts.push_back(d.ranges[i].count);
    s->range_caps.push_back(c_->cap(d.ranges[i]));
    s->range_types.push_back(to_vk(d.ranges[i].type));
  }
  VkDescriptorPoolCreateInfo p{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // The flag is set even if this set's layout does not need it; Vulkan lets such a pool serve
  // ordinary layouts too.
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
    // Immutable samplers are part of the layout and must not be written.
    if (d.ranges[i].type == DescriptorType::kSampler && !d.ranges[i].immutable_samplers) {
      // Made on first use and then shared by later sets; the device's destructor releases it.
      if (!default_sampler_) default_sampler_ = CreateSampler({});
      // Slot is the first flat slot of this range. The loop runs over the described count, and
      // SetSampler drops the slots beyond the cap.
      for (uint32_t k = 0; k < d.ranges[i].count; ++k) s->SetSampler(slot + k, default_sampler_.get());
    }
    // Moves on for ranges of every type, or the next sampler range would be written at the wrong
    // slots.
    slot += d.ranges[i].count;
  }
  return s;
}
uint32_t VkDeviceImpl::DescriptorCount(const DescriptorRange& range) const { return c_->cap(range); }
std::unique_ptr<PipelineLayout> VkDeviceImpl::CreatePipelineLayout(const PipelineLayoutDesc& d) {
  auto l = std::make_unique<VkPipelineLayoutImpl>(*c_);
  for (uint32_t i = 0; i < d.set_count; ++i) {
    l->set_layouts.push_back(make_set_layout(*c_, d.sets[i]));
    // Sets that are not pushed get an empty entry, so the index into push_ranges stays the set
    // number.
    auto& ranges = l->push_ranges.emplace_back();
    if (d.sets[i].push)
      for (uint32_t k = 0; k < d.sets[i].range_count; ++k)
        ranges.push_back({to_vk(d.sets[i].ranges[k].type), d.sets[i].ranges[k].count, c_->cap(d.sets[i].ranges[k])});
  }
  std::vector<VkPushConstantRange> push;
  for (uint32_t i = 0; i < d.push_constant_count; ++i) {
    const auto& r = d.push_constant_ranges[i];
    push.push_back({to_vk_stages(r.stages), r.offset, r.size});
    l->push_stages |= to_vk_stages(r.stages);
  }
  for (uint32_t i = 0; i < d.specialisation_count; ++i) {
    // Each constant takes four bytes in spec_values: the third (i = 2) is read from offset 8.
    l->spec_entries.push_back({d.specialisation[i].id, uint32_t(4 * i), 4});
    l->spec_values.push_back(d.specialisation[i].value);
  }
  // The pointers are taken only after the vectors are full, as a push_back could move their
  // storage. They stay valid while the layout object lives and the vectors are left alone.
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

}  // namespace rex::render::vk

namespace rex::render {

// Buffers and storage textures are left out because make_device turns on update-after-bind for
// sampled images only, a feature that covers samplers too. make_set_layout applies this same test
// to each binding.
bool VulkanRangeUpdatesAfterBind(const DescriptorRange& range) {
  return !range.immutable_samplers && (range.type == DescriptorType::kTexture || range.type == DescriptorType::kSampler);
}

}  // namespace rex::render
