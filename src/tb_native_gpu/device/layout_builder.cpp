/*
 * Copies each part of a pipeline layout into vectors of its own while counting it in the
 * description. Sets remember where their ranges start as an index, since the shared range vector
 * may reallocate. Finish turns the indexes into pointers, and these last only as long as the
 * builder.
 */
#include "tb_native_gpu/device/layout_builder.h"

namespace tb::native {

uint32_t LayoutDescBuilder::AddDescriptorSet(const rex::render::DescriptorSetDesc& set) {
  uint32_t index = desc_.set_count;
  first_range_.push_back(uint32_t(ranges_.size()));
  sets_.push_back(set);
  for (uint32_t i = 0; i < set.range_count; ++i) {
    rex::render::DescriptorRange range = set.ranges[i];
    if (range.immutable_samplers) {
      // The list keeps each copy in place as more are added, so this pointer can be stored at
      // once, unlike those to the ranges.
      auto& copy = sampler_copies_.emplace_back(range.immutable_samplers, range.immutable_samplers + range.count);
      range.immutable_samplers = copy.data();
    }
    ranges_.push_back(range);
  }
  desc_.set_count += 1;
  return index;
}

void LayoutDescBuilder::AddPushConstantRange(const rex::render::PushConstantRange& range) {
  push_constants_.push_back(range);
  desc_.push_constant_count += 1;
}

void LayoutDescBuilder::AddRootDescriptor(const rex::render::RootDescriptor& descriptor) {
  root_descriptors_.push_back(descriptor);
  desc_.root_descriptor_count += 1;
}

void LayoutDescBuilder::AddSpecialisation(const rex::render::SpecialisationConstant& constant) {
  specialisation_.push_back(constant);
  desc_.specialisation_count += 1;
}

const rex::render::PipelineLayoutDesc& LayoutDescBuilder::Finish() {
  // Sets of 2 and 3 ranges start at indexes 0 and 2.
  for (size_t i = 0; i < sets_.size(); ++i) sets_[i].ranges = ranges_.data() + first_range_[i];
  if (desc_.set_count) desc_.sets = sets_.data();
  if (desc_.push_constant_count) desc_.push_constant_ranges = push_constants_.data();
  if (desc_.root_descriptor_count) desc_.root_descriptors = root_descriptors_.data();
  if (desc_.specialisation_count) desc_.specialisation = specialisation_.data();
  return desc_;
}

}  // namespace tb::native
