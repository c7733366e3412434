#pragma once
// Pipelines by key: the guest device's loose render-state registers folded
// into a 24-byte record, the record plus shaders, layout and target into a
// 64-bit key, and a cache that remembers keys whose creation failed so their
// draws are skipped without building them again.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb_native_gpu/draw/draw_convert.h"
#include "tb_native_gpu/draw/vertex_decode.h"

namespace rex::render {
class Pipeline;
}

namespace tb::native {

// Byte layout is part of the pipeline key.
struct RenderStateRecord {
  std::array<uint8_t, 24> bytes{};
  bool depth_test() const { return bytes[0]; }
  bool depth_write() const { return bytes[1]; }
  bool blend() const { return bytes[2]; }
  uint8_t depth_function() const { return bytes[3]; }
  uint8_t cull() const { return bytes[4]; }
  uint8_t write_mask() const { return bytes[11]; }
  bool alpha_test() const { return bytes[12]; }
  uint8_t alpha_function() const { return bytes[13]; }
  float alpha_reference() const;
  bool alpha_to_coverage() const { return bytes[20]; }
};

inline constexpr uint32_t kRenderStateLastWord = 11868;
// False (record cleared) when the device's register block lies outside
// guest memory.
bool ReadRenderState(const uint8_t* base, uint32_t device, RenderStateRecord* record);

struct PipelineKeyInputs {
  uint64_t vertex_shader = 0, pixel_shader = 0;  // host shader identities
  // Parts a caller kept from the draw before (ShaderPairHash,
  // RenderStateHash); computed here when null.
  const uint64_t* shader_hash = nullptr;
  const uint64_t* state_hash = nullptr;
  uint32_t layout_source = 0;
  const std::vector<VertexElement>* elements = nullptr;
  DrawTopology topology = DrawTopology::kTriangleList;
  const RenderStateRecord* state = nullptr;
  bool scene_bound = true;
  uint32_t sample_count = 1;
};
uint64_t PipelineKey(const PipelineKeyInputs& in);
uint64_t ShaderPairHash(uint64_t vertex_shader, uint64_t pixel_shader);
uint64_t RenderStateHash(const RenderStateRecord& state);

enum class CompareFunction : uint32_t { kNever = 1, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };
enum class CullMode : uint32_t { kNone, kFront, kBack };
enum class BlendFactor : uint32_t {
  kZero, kOne, kSrcColour, kInvSrcColour, kSrcAlpha, kInvSrcAlpha, kDestColour, kInvDestColour,
  kDestAlpha, kInvDestAlpha, kBlendConstant, kInvBlendConstant, kSrcAlphaSaturate,
};
enum class BlendOp : uint32_t { kAdd, kSubtract, kMin, kMax, kReverseSubtract };

// The fixed-function part of a pipeline, as the record asks for it.
struct PipelineStateDesc {
  bool depth_test = false, depth_write = false;
  CompareFunction depth_function = CompareFunction::kAlways;
  CullMode cull = CullMode::kNone;
  bool blend = false;
  uint32_t write_mask = 0xF;
  BlendFactor colour_src = BlendFactor::kOne, colour_dst = BlendFactor::kZero;
  BlendFactor alpha_src = BlendFactor::kOne, alpha_dst = BlendFactor::kZero;
  BlendOp colour_op = BlendOp::kAdd, alpha_op = BlendOp::kAdd;
  bool alpha_to_coverage = false;
  uint32_t sample_count = 1;
  bool has_depth_target = false;
};
PipelineStateDesc DescribePipelineState(const RenderStateRecord& state, bool scene_bound, uint32_t sample_count);
BlendFactor ColourBlendFactor(uint32_t guest);
BlendFactor AlphaBlendFactor(uint32_t guest);
BlendOp BlendOperation(uint32_t guest);

// One vertex input of a pipeline.
struct PipelineInput {
  const char* semantic = "";
  uint32_t semantic_index = 0, location = 0, offset = 0;
  HostVertexFormat format = HostVertexFormat::kR32G32B32A32Float;
};
// Elements with a usage past 13 are left out but still advance the offsets.
std::vector<PipelineInput> PipelineInputs(const std::vector<VertexElement>& elements);
uint32_t InputLocation(uint32_t usage, uint32_t usage_index);

class PipelineCache {
 public:
  using Create = std::function<std::unique_ptr<rex::render::Pipeline>()>;
  // The cached pipeline for `key`, created through `create` the first time
  // the key is seen; null when that creation failed, then and for good.
  rex::render::Pipeline* Find(uint64_t key, const Create& create);
  void Clear() {
    entries_.clear();
    recent_ = {};
  }
  size_t size() const { return entries_.size(); }
  uint32_t created() const { return created_; }
  uint64_t map_lookups() const { return map_lookups_; }

 private:
  // The keys a frame's draws switch between answer from here, without the map.
  struct Recent {
    uint64_t key = 0;
    rex::render::Pipeline* pipeline = nullptr;
    bool known = false;
  };
  static constexpr size_t kRecent = 64;
  std::unordered_map<uint64_t, std::unique_ptr<rex::render::Pipeline>> entries_;
  std::array<Recent, kRecent> recent_{};
  uint32_t created_ = 0;
  uint64_t map_lookups_ = 0;
};

}  // namespace tb::native
