/*
 * Turns the guest's register words into a compact record, and from that record makes both a key
 * and a pipeline description. The two must agree: whatever changes the description has to change
 * the key, or draws would share a wrong pipeline. The cache then answers a key from a small table
 * of recent ones, next from its map, and calls the creator only for a key it has not seen.
 */
#include "tb_native_gpu/draw/pipeline_cache.h"

#include <bit>
#include <cstring>

#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/render/render.h"

namespace tb::native {
namespace {

uint64_t fnv1a(const uint8_t* p, size_t n) {
  // With n of 0 the pointer is not read and the start value comes back; PipelineKey relies on this
  // for a missing state.
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

uint64_t fnv1a_u64(uint64_t v) {
  uint8_t bytes[8];
  // Bytes are taken lowest first by shifting, so the hash does not depend on the host's byte
  // order.
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(v >> (8 * i));
  return fnv1a(bytes, 8);
}

uint32_t device_word(const uint8_t* base, uint32_t device, uint32_t offset) {
  return rex::LoadBE<uint32_t>(base, device + offset);
}

}  // namespace

float RenderStateRecord::alpha_reference() const {
  float f;
  // The record keeps the float's raw bits; memcpy reads them back without an aliasing or alignment
  // problem.
  std::memcpy(&f, &bytes[16], 4);
  return f;
}

bool ReadRenderState(const uint8_t* base, uint32_t device, RenderStateRecord* record) {
  *record = {};
  // A block that starts below the high range must also end below it, so it cannot straddle the
  // boundary.
  const uint64_t limit =
      device >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  if (device == 0 || uint64_t(device) + kRenderStateLastWord + 4 > limit) return false;
  auto w = [&](uint32_t offset) { return device_word(base, device, offset); };
  auto& b = record->bytes;
  // For example, a depth word of 0x36 has bit 2 set, so depth writes are on, and 3 in bits 4 to 6,
  // which becomes kLessEqual.
  const uint32_t depth = w(10548), blend = w(11840), blend_control = w(11844), alpha = w(10556);
  b[0] = w(11868) != 0;
  b[1] = (depth >> 2) & 1;
  b[2] = (blend_control >> 31) & 1;
  b[3] = (depth >> 4) & 7;
  b[4] = w(10568) & 7;
  b[5] = blend & 0x1F;
  b[6] = (blend >> 8) & 0x1F;
  b[7] = (blend >> 5) & 7;
  const bool separate_alpha = (blend_control >> 30) & 1;
  // Without separate alpha the colour fields are copied, so leftover alpha bits in the register
  // cannot split equal states into different keys. A blend word of 0x0706 gives source 6,
  // destination 7 and operation 0 for both.
  b[8] = separate_alpha ? (blend >> 16) & 0x1F : b[5];
  b[9] = separate_alpha ? (blend >> 24) & 0x1F : b[6];
  b[10] = separate_alpha ? (blend >> 21) & 7 : b[7];
  b[11] = w(11852) & 0xF;
  b[12] = (alpha >> 3) & 1;
  b[13] = alpha & 7;
  const uint32_t reference = w(10500);
  std::memcpy(&b[16], &reference, 4);
  b[20] = (alpha >> 4) & 1;
  return true;
}

uint64_t ShaderPairHash(uint64_t vertex_shader, uint64_t pixel_shader) {
  // The factor 3 makes the order count and keeps two equal identities from cancelling to 0.
  return fnv1a_u64(vertex_shader) ^ (fnv1a_u64(pixel_shader) * 3);
}

// All 24 bytes are hashed, unused ones too, which is why ReadRenderState clears the record first.
uint64_t RenderStateHash(const RenderStateRecord& state) { return fnv1a(state.bytes.data(), 24); }

uint64_t PipelineKey(const PipelineKeyInputs& in) {
  // A hash handed in must come from ShaderPairHash for this same pair, or the same pipeline would
  // get a second key.
  const uint64_t shaders = in.shader_hash ? *in.shader_hash : ShaderPairHash(in.vertex_shader, in.pixel_shader);
  uint64_t h = shaders ^ (uint64_t(in.layout_source) << 8) ^ uint64_t(in.topology);
  // Everything the pipeline's inputs are built from: an exponent turns a
  // normalised format into a float one.
  if (in.elements)
    for (const auto& e : *in.elements)
      h = h * 31 + ((uint64_t(uint8_t(e.exponent)) << 48) | (uint64_t(e.format) << 16) | (e.usage << 8) | e.usage_index);
  const uint64_t r = in.state_hash ? *in.state_hash : in.state ? RenderStateHash(*in.state) : fnv1a(nullptr, 0);
  // With the scene bound the sample count goes into the top byte, 4 samples giving 0x04 there.
  // Without it the count is left out, as DescribePipelineState then uses 1 whatever was passed.
  return (h * 1000003 + r) ^ (in.scene_bound ? uint64_t(in.sample_count) << 56 : 0x5A5A5A5A5A5A5A5Aull);
}

BlendFactor ColourBlendFactor(uint32_t g) {
  using B = BlendFactor;
  switch (g) {
    case 0: return B::kZero;
    case 4: return B::kSrcColour;
    case 5: return B::kInvSrcColour;
    case 6: return B::kSrcAlpha;
    case 7: return B::kInvSrcAlpha;
    case 8: return B::kDestColour;
    case 9: return B::kInvDestColour;
    case 10: return B::kDestAlpha;
    case 11: return B::kInvDestAlpha;
    case 12: return B::kBlendConstant;
    case 13: return B::kInvBlendConstant;
    case 16: return B::kSrcAlphaSaturate;
    // Guest value 1 lands here, and so does any value not listed.
    default: return B::kOne;
  }
}

// Alpha has no colour factors, so each of these becomes its alpha counterpart: guest 4 gives
// kSrcColour for colour and kSrcAlpha here.
BlendFactor AlphaBlendFactor(uint32_t g) {
  using B = BlendFactor;
  switch (ColourBlendFactor(g)) {
    case B::kSrcColour: return B::kSrcAlpha;
    case B::kInvSrcColour: return B::kInvSrcAlpha;
    case B::kDestColour: return B::kDestAlpha;
    case B::kInvDestColour: return B::kInvDestAlpha;
    default: return ColourBlendFactor(g);
  }
}

BlendOp BlendOperation(uint32_t g) {
  switch (g) {
    case 1: return BlendOp::kSubtract;
    case 2: return BlendOp::kMin;
    case 3: return BlendOp::kMax;
    case 4: return BlendOp::kReverseSubtract;
    default: return BlendOp::kAdd;
  }
}

PipelineStateDesc DescribePipelineState(const RenderStateRecord& s, bool scene_bound, uint32_t sample_count) {
  PipelineStateDesc d;
  d.has_depth_target = scene_bound;
  d.sample_count = scene_bound ? sample_count : 1;
  d.depth_test = scene_bound && s.depth_test();
  // Depth is written only while the test is on, even if the write bit is set.
  d.depth_write = scene_bound && s.depth_test() && s.depth_write();
  // The guest counts from 0 and the enum from 1, so 0 to 7 become kNever to kAlways.
  d.depth_function = CompareFunction(s.depth_function() + 1);
  // The cull field has three bits. With the low two clear nothing is culled, so 4 gives kNone;
  // only exactly 2 gives kFront, and 6 gives kBack.
  d.cull = (s.cull() & 3) == 0 ? CullMode::kNone : s.cull() == 2 ? CullMode::kFront : CullMode::kBack;
  d.blend = s.blend();
  d.write_mask = s.write_mask();
  d.colour_src = ColourBlendFactor(s.bytes[5]);
  d.colour_dst = ColourBlendFactor(s.bytes[6]);
  d.colour_op = BlendOperation(s.bytes[7]);
  d.alpha_src = AlphaBlendFactor(s.bytes[8]);
  d.alpha_dst = AlphaBlendFactor(s.bytes[9]);
  d.alpha_op = BlendOperation(s.bytes[10]);
  d.alpha_to_coverage = scene_bound && sample_count > 1 && s.alpha_to_coverage();
  return d;
}

uint32_t InputLocation(uint32_t usage, uint32_t usage_index) {
  switch (usage) {
    case 0: return usage_index == 1 ? 15 : 0;
    case 1: return 10;
    case 2: return 9;
    case 3: return 1;
    // Indices 0 to 3 take locations 4 to 7. Locations 8 to 11 belong to other usages, so index 4
    // goes on at 12.
    case 5: return usage_index <= 3 ? (usage_index | 4) : usage_index + 8;
    case 6: return 2;
    case 7: return 3;
    case 10: return usage_index == 1 ? 11 : 8;
    default: return 0;
  }
}

std::vector<PipelineInput> PipelineInputs(const std::vector<VertexElement>& elements) {
  static constexpr const char* kSemantics[14] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                                 "TEXCOORD", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",
                                                 "COLOR", "FOG", "DEPTH", "SAMPLE"};
  std::vector<PipelineInput> out;
  uint32_t offset = 0;
  for (const auto& e : elements) {
    const HostFormat host = HostFormatFor(e);
    // The test also keeps the index inside the 14 semantic names.
    if (e.usage <= 13)
      out.push_back({kSemantics[e.usage], e.usage_index, InputLocation(e.usage, e.usage_index), offset, host.format});
    // Offsets add up in element order, so the decoded vertex must be packed in that order without
    // gaps: sizes 12 and 4 put the third element at 16.
    offset += host.size;
  }
  return out;
}

rex::render::Pipeline* PipelineCache::Find(uint64_t key, const Create& create) {
  // Each key has one slot of 64, and a newer key overwrites it. The shift mixes higher bits in,
  // since the remainder alone would use just the lowest six.
  Recent& recent = recent_[(key ^ (key >> 29)) % kRecent];
  // The known flag is needed because an unused slot holds key 0, which would otherwise match a
  // real key of 0.
  if (recent.known && recent.key == key) return recent.pipeline;
  ++map_lookups_;
  auto [it, inserted] = entries_.try_emplace(key);
  if (inserted) it->second = create ? create() : nullptr;
  // A failed key stays failed: its null answers from here too.
  recent = {key, it->second.get(), true};
  if (!inserted) return it->second.get();
  // This counts attempts, failed ones included; the warning below comes once for a key until the
  // cache is cleared.
  ++created_;
  if (!it->second)
    rex::GetLogger("gpu")->warn("TBNATIVE pipeline {:016X} failed to create; its draws are skipped", key);
  return it->second.get();
}

}  // namespace tb::native
