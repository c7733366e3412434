// Shader modules and the graphics and compute pipelines made of them.
#include <algorithm>

#include "vk_objects.h"

namespace rex::render::vk {

std::unique_ptr<Shader> VkDeviceImpl::CreateShader(std::span<const uint8_t> code, const char* entry, ShaderFormat format) {
  // SPIR-V is a stream of 32-bit words, so a byte count that is not a multiple of 4 cannot be a
  // module.
  if (format != ShaderFormat::kSpirv || code.empty() || code.size() % 4) return nullptr;
  auto s = std::make_unique<VkShaderImpl>(*c_);
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Counted in bytes, although pCode points at words.
  info.codeSize = code.size();
  info.pCode = reinterpret_cast<const uint32_t*>(code.data());
  if (vkCreateShaderModule(c_->device, &info, nullptr, &s->module) != VK_SUCCESS) return nullptr;
  // Kept as a string of the shader's own, because pipeline creation passes a pointer into it as
  // the entry name.
  s->entry = entry ? entry : "main";
  return s;
}
// Translates the description into Vulkan's state structures, which live on this stack frame and
// point at one another and at local vectors. They only have to last until
// vkCreateGraphicsPipelines returns, but each vector must be filled before its data() is taken,
// since growth would move it.
std::unique_ptr<Pipeline> VkDeviceImpl::CreateGraphicsPipeline(const GraphicsPipelineDesc& d) {
  if (!d.layout || !d.vertex) return nullptr;
  auto p = std::make_unique<VkPipelineImpl>(*c_);
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  for (auto [shader, stage] : {std::pair{d.vertex, VK_SHADER_STAGE_VERTEX_BIT}, {d.pixel, VK_SHADER_STAGE_FRAGMENT_BIT}}) {
    // The pixel shader is optional; without one the pipeline has a vertex stage alone, as a
    // depth-only pass needs.
    if (!shader) continue;
    auto* sh = static_cast<const VkShaderImpl*>(shader);
    VkPipelineShaderStageCreateInfo s{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    s.stage = stage;
    s.module = sh->module;
    s.pName = sh->entry.c_str();
    // The constants belong to the layout, so both stages get the same values, or null when the
    // layout has none.
    s.pSpecializationInfo = lay(d.layout)->specialisation();
    stages.push_back(s);
  }
  std::vector<VkVertexInputBindingDescription> bindings;
  for (const auto& b : d.bindings) bindings.push_back({b.binding, b.stride, VK_VERTEX_INPUT_RATE_VERTEX});
  // Recorded only when the one binding is number 0. A single binding 0 with stride 32 gives 32;
  // two bindings, or a single binding 1, leave it 0.
  if (bindings.size() == 1 && bindings[0].binding == 0) p->vertex_stride = bindings[0].stride;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (const auto& a : d.attributes) attributes.push_back({a.location, a.binding, to_vk(a.format), a.offset});
  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = uint32_t(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  vi.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  // Indexed by the numeric value of the description's topology, so the order here must match that
  // enum, and a new enum value needs an entry here too.
  static constexpr VkPrimitiveTopology kTopologies[] = {
      VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP};
  ia.topology = kTopologies[uint32_t(d.topology)];
  // Only the counts are fixed here. The rectangles are dynamic state, listed below, and must be
  // set while recording before a draw.
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  vp.viewportCount = 1;
  vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  rs.polygonMode = VK_POLYGON_MODE_FILL;
  // Back-face culling wins if both flags are set.
  rs.cullMode = d.cull_back ? VK_CULL_MODE_BACK_BIT : d.cull_front ? VK_CULL_MODE_FRONT_BIT : VK_CULL_MODE_NONE;
  rs.frontFace = VK_FRONT_FACE_CLOCKWISE;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  // Vulkan's sample-count bits equal the counts themselves, so 4 becomes VK_SAMPLE_COUNT_4_BIT. A
  // count of 0 is taken as 1.
  ms.rasterizationSamples = VkSampleCountFlagBits(std::max(d.sample_count, 1u));
  ms.alphaToCoverageEnable = d.alpha_to_coverage;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = d.depth_test;
  ds.depthWriteEnable = d.depth_write;
  ds.depthCompareOp = VkCompareOp(d.depth_compare);  // same order as VkCompareOp
  // One entry per colour format, all with the same blend settings. The size comes from the same
  // list as the rendering formats below, which keeps the two attachment counts equal, as Vulkan
  // requires.
  std::vector<VkPipelineColorBlendAttachmentState> blends(d.colour_formats.size());
  for (auto& b : blends) {
    b.blendEnable = d.blend.enable;
    b.srcColorBlendFactor = to_vk(d.blend.src_colour);
    b.dstColorBlendFactor = to_vk(d.blend.dst_colour);
    b.colorBlendOp = to_vk(d.blend.colour_op);
    b.srcAlphaBlendFactor = to_vk(d.blend.src_alpha);
    b.dstAlphaBlendFactor = to_vk(d.blend.dst_alpha);
    b.alphaBlendOp = to_vk(d.blend.alpha_op);
    // Passed on without translation, so the mask's bits must be laid out as VkColorComponentFlags
    // are.
    b.colorWriteMask = d.blend.write_mask;
  }
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = uint32_t(blends.size());
  cb.pAttachments = blends.data();
  VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = 2;
  dyn.pDynamicStates = dynamic;
  std::vector<VkFormat> colour;
  for (auto f : d.colour_formats) colour.push_back(to_vk(f));
  // With dynamic rendering there is no render pass object to name the attachment formats, so they
  // travel in the pNext chain. They must match the attachments bound when the pipeline draws.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = uint32_t(colour.size());
  rendering.pColorAttachmentFormats = colour.data();
  rendering.depthAttachmentFormat = to_vk(d.depth_format);
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = uint32_t(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vi;
  info.pInputAssemblyState = &ia;
  info.pViewportState = &vp;
  info.pRasterizationState = &rs;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &cb;
  info.pDynamicState = &dyn;
  info.layout = lay(d.layout)->layout;
  // On failure p is dropped with a null handle, which vkDestroyPipeline accepts.
  if (vkCreateGraphicsPipelines(c_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline) != VK_SUCCESS)
    return nullptr;
  return p;
}
// Needs just one stage and a layout. As for graphics, the entry name and constants are borrowed
// from the shader and layout for the length of the call.
std::unique_ptr<Pipeline> VkDeviceImpl::CreateComputePipeline(const ComputePipelineDesc& d) {
  if (!d.layout || !d.shader) return nullptr;
  auto p = std::make_unique<VkPipelineImpl>(*c_);
  // The field starts out as graphics, so it has to be changed here for the pipeline to be bound at
  // the right point.
  p->bind_point = VK_PIPELINE_BIND_POINT_COMPUTE;
  auto* sh = static_cast<const VkShaderImpl*>(d.shader);
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = sh->module;
  info.stage.pName = sh->entry.c_str();
  info.stage.pSpecializationInfo = lay(d.layout)->specialisation();
  info.layout = lay(d.layout)->layout;
  if (vkCreateComputePipelines(c_->device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline) != VK_SUCCESS)
    return nullptr;
  return p;
}

}  // namespace rex::render::vk
