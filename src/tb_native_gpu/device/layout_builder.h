#pragma once
// Collects the arrays a pipeline layout description points into. The arrays
// may move while sets are added, so the pointers are fixed up only by
// Finish(); nothing may be added after it.
#include <list>
#include <vector>

#include "rex/render/render.h"

namespace tb::native {

class LayoutDescBuilder {
 public:
  // Appends a copy of the set and of its ranges; immutable sampler arrays
  // are copied too, so the caller's arrays may go right after. Returns the
  // set's index.
  uint32_t AddDescriptorSet(const rex::render::DescriptorSetDesc& set);
  void AddPushConstantRange(const rex::render::PushConstantRange& range);
  void AddRootDescriptor(const rex::render::RootDescriptor& descriptor);
  void AddSpecialisation(const rex::render::SpecialisationConstant& constant);
  // Points the description at the arrays; null pointers for empty ones.
  const rex::render::PipelineLayoutDesc& Finish();
  rex::render::PipelineLayoutDesc& desc() { return desc_; }

  size_t SamplerCopyCount() const { return sampler_copies_.size(); }

 private:
  std::vector<rex::render::PushConstantRange> push_constants_;
  std::list<std::vector<const rex::render::Sampler*>> sampler_copies_;
  std::vector<rex::render::DescriptorRange> ranges_;
  std::vector<rex::render::DescriptorSetDesc> sets_;
  std::vector<uint32_t> first_range_;
  std::vector<rex::render::RootDescriptor> root_descriptors_;
  std::vector<rex::render::SpecialisationConstant> specialisation_;
  rex::render::PipelineLayoutDesc desc_;
};

}  // namespace tb::native
