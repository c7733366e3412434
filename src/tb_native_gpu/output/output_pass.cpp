/*
 * Records a compute dispatch that reads a finished frame and writes the shown picture, with its
 * features chosen by mode flags. Create builds what the plain mode needs and fails as a whole
 * without it; other modes get their pipeline at first use. Pending picture and ramp uploads go on
 * the same command list ahead of the dispatch. Sets and ramp staging exist once per slot, so a
 * slot's earlier work must be finished before Record uses it again. The class takes no lock, so
 * callers must serialise Backdrop and Record.
 */
#include "tb_native_gpu/output/output_pass.h"

#include <cmath>
#include <cstring>

#include "rex/cvar.h"
#include "rex/logging.h"

// clang-format off
#include <cstdint>
#include "output_pass_spirv.h"
// clang-format on

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

double srgb_to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linear_to_bt709(double v) { return v < 0.018 ? v * 4.5 : 1.099 * std::pow(v, 0.45) - 0.099; }

// Slots of the pass's one set, in binding order.
enum Binding : uint32_t { kFrame, kPicture, kRamp, kSampler, kTarget, kBindings };

// The third number of each range is the binding and has to agree with the Binding enum, whose
// values Record passes to the set. The array is static so that it outlives the call.
DescriptorSetDesc set_desc() {
  static const DescriptorRange ranges[kBindings] = {
      {DescriptorType::kTexture, 1, 0},        {DescriptorType::kTexture, 1, 1},
      {DescriptorType::kTexture, 1, 2},        {DescriptorType::kSampler, 1, 3},
      {DescriptorType::kStorageTexture, 1, 4},
  };
  return {ranges, kBindings};
}

}  // namespace

// Each entry is decoded and encoded again on its own: one near 0.5 becomes linear 0.214 and then
// about 0.450. The ends stay at 0 and 65535, and the clamp keeps a rounding error above 1 out of
// the 16-bit cast.
std::array<uint16_t, 768> ReencodeGammaRamp(const std::array<uint16_t, 768>& ramp) {
  std::array<uint16_t, 768> out{};
  for (size_t i = 0; i < ramp.size(); ++i) {
    double v = linear_to_bt709(srgb_to_linear(ramp[i] / 65535.0));
    out[i] = v > 1.0 ? 65535 : v < 0.0 ? 0 : uint16_t(v * 65535.0 + 0.5);
  }
  return out;
}

// Turns three planes into interleaved texels: texel 1 takes entries 1, 257 and 513.
std::array<uint16_t, 1024> GammaRampTexels(const std::array<uint16_t, 768>& encoded) {
  std::array<uint16_t, 1024> texels{};
  for (size_t i = 0; i < 256; ++i) {
    texels[i * 4 + 0] = encoded[i];
    texels[i * 4 + 1] = encoded[256 + i];
    texels[i * 4 + 2] = encoded[512 + i];
    texels[i * 4 + 3] = 65535;
  }
  return texels;
}

OutputPass::OutputPass(Device& device, std::filesystem::path program_folder)
    : device_(device), program_folder_(std::move(program_folder)) {}

OutputPass::~OutputPass() = default;

std::unique_ptr<OutputPass> OutputPass::Create(Device& device, std::filesystem::path program_folder) {
  std::unique_ptr<OutputPass> pass(new OutputPass(device, std::move(program_folder)));
  if (!pass->init()) {
    log()->warn("TBNATIVE the output pass could not be set up");
    return nullptr;
  }
  return pass;
}

bool OutputPass::init() {
  const auto* code = reinterpret_cast<const uint8_t*>(kOutputPassSpirv);
  shader_ = device_.CreateShader(std::span(code, sizeof(kOutputPassSpirv)), "main", ShaderFormat::kSpirv);
  // The plain frame's pipeline is made now, so a device that cannot make it has no pass.
  if (!shader_ || !variant(0)) return false;
  SamplerDesc linear;
  linear.max_lod = 16.0f;
  sampler_ = device_.CreateSampler(linear);
  if (!sampler_) return false;
  const DescriptorSetDesc set = set_desc();
  for (auto& s : sets_) {
    s = device_.CreateDescriptorSet(set);
    if (!s) return false;
  }
  // This texel stands in for a picture or ramp that is absent, so Record has a texture for each
  // binding.
  TextureDesc one;
  one.format = Format::kR8G8B8A8Unorm;
  placeholder_ = device_.CreateTexture(one);
  placeholder_staging_ = device_.CreateBuffer({256, 0, HeapType::kUpload});
  // 256 texels of four 16-bit channels are 2048 bytes, the size of each ramp staging buffer below.
  TextureDesc ramp;
  ramp.width = 256;
  ramp.format = Format::kR16G16B16A16Unorm;
  ramp_texture_ = device_.CreateTexture(ramp);
  if (!placeholder_ || !placeholder_staging_ || !placeholder_staging_->Map()) return false;
  const uint8_t black[4] = {0, 0, 0, 0xFF};
  std::memcpy(placeholder_staging_->Map(), black, 4);
  // Without its texture or staging the pass runs without the ramp.
  for (auto& b : ramp_staging_) b = device_.CreateBuffer({2048, 0, HeapType::kUpload});
  return true;
}

const OutputPass::Variant* OutputPass::variant(uint32_t mode) {
  // The six mode flags add up to 63, so each combination has an entry of its own.
  Variant& v = variants_[mode % kModes];
  if (!v.tried) {
    // Set before the attempt, so a mode that fails is warned about once and not built again on
    // later frames.
    v.tried = true;
    DescriptorSetDesc set = set_desc();
    PushConstantRange push{0, sizeof(OutputConstants), shader_stage::kCompute};
    // The mode is built into the pipeline as specialisation constant 0, which is why each mode
    // needs its own.
    const SpecialisationConstant modes{0, mode % kModes};
    PipelineLayoutDesc layout;
    layout.push_constant_ranges = &push;
    layout.push_constant_count = 1;
    layout.sets = &set;
    layout.set_count = 1;
    layout.specialisation = &modes;
    layout.specialisation_count = 1;
    v.layout = device_.CreatePipelineLayout(layout);
    if (v.layout) v.pipeline = device_.CreateComputePipeline({v.layout.get(), shader_.get()});
    if (!v.pipeline) log()->warn("TBNATIVE the output pass has no pipeline for mode {}", mode % kModes);
  }
  return v.pipeline ? &v : nullptr;
}

bool OutputPass::Backdrop(int index, uint32_t& width, uint32_t& height) {
  if (index < 0 || index > 1) return false;
  Picture& p = pictures_[size_t(index)];
  if (p.texture) {
    width = p.width;
    height = p.height;
    return true;
  }
  if (p.tried) return false;
  p.tried = true;
  auto picture = FindBackdropPicture(program_folder_, index);
  if (!picture) return false;
  TextureDesc d;
  d.width = picture->width;
  d.height = picture->height;
  d.format = Format::kR8G8B8A8Unorm;
  auto texture = device_.CreateTexture(d);
  auto staging = device_.CreateBuffer({picture->rgba.size(), 0, HeapType::kUpload});
  // The picture is taken over once all of this has succeeded, so a set p.texture means that its
  // size and filled staging are there too.
  if (!texture || !staging || !staging->Map()) return false;
  std::memcpy(staging->Map(), picture->rgba.data(), picture->rgba.size());
  p.texture = std::move(texture);
  p.staging = std::move(staging);
  p.width = width = picture->width;
  p.height = height = picture->height;
  rex::cvar::SetFlagByName("tb_backdrop_ready", "true");
  log()->info("TBNATIVE menu backdrop picture {}x{} loaded", p.width, p.height);
  return true;
}

void OutputPass::Record(CommandList& list, uint32_t slot, const Texture& frame, const Texture& target,
                        OutputConstants c, int backdrop, const std::array<uint16_t, 768>* ramp,
                        uint32_t ramp_version) {
  slot %= kOutputSlots;
  if (!placeholder_filled_) {
    list.CopyBufferToTexture(placeholder_.get(), {}, placeholder_staging_.get(), {0, 1, 1, 1, 64});
    list.Barrier(placeholder_.get(), TextureLayout::kShaderRead);
    // Marked when recorded, not when run, so this list has to be submitted, and before the lists
    // recorded after it.
    placeholder_filled_ = true;
  }
  // Both pictures are looked at, whichever one this frame shows.
  for (auto& p : pictures_) {
    if (!p.texture || p.uploaded) continue;
    list.CopyBufferToTexture(p.texture.get(), {}, p.staging.get(), {0, p.width, p.height, 1, 0});
    list.Barrier(p.texture.get(), TextureLayout::kShaderRead);
    p.uploaded = true;
  }
  // A counter of 0: the game never set a ramp.
  auto& staging = ramp_staging_[slot];
  // A change is uploaded once, through this slot's own buffer. Without that buffer the stored
  // version stays old, so the next slot tries again while a ramp uploaded earlier stays in use.
  if (ramp && ramp_version != 0 && ramp_texture_ && staging && staging->Map() &&
      (!ramp_valid_ || ramp_version != ramp_version_)) {
    auto texels = GammaRampTexels(ReencodeGammaRamp(*ramp));
    std::memcpy(staging->Map(), texels.data(), sizeof(texels));
    list.CopyBufferToTexture(ramp_texture_.get(), {}, staging.get(), {0, 256, 1, 1, 0});
    list.Barrier(ramp_texture_.get(), TextureLayout::kShaderRead);
    ramp_valid_ = true;
    ramp_version_ = ramp_version;
    ++ramp_uploads_;
  }
  if (ramp_valid_ && ramp && ramp_version != 0) c.mode |= output_mode::kGammaRamp;

  const Texture* picture = placeholder_.get();
  if (backdrop >= 0 && backdrop <= 1 && pictures_[size_t(backdrop)].texture)
    picture = pictures_[size_t(backdrop)].texture.get();
  TextureBarrier barriers[] = {{&frame, TextureLayout::kShaderRead}, {&target, TextureLayout::kGeneral}};
  list.Barriers(barriers);
  auto& set = *sets_[slot];
  set.SetTexture(kFrame, &frame, TextureLayout::kShaderRead);
  set.SetTexture(kPicture, picture, TextureLayout::kShaderRead);
  set.SetTexture(kRamp, ramp_valid_ ? ramp_texture_.get() : placeholder_.get(), TextureLayout::kShaderRead);
  set.SetSampler(kSampler, sampler_.get());
  set.SetTexture(kTarget, &target, TextureLayout::kGeneral);
  const Variant* v = variant(c.mode);
  // init made sure that mode 0 has a pipeline, so v is not null after this.
  if (!v) v = variant(0);
  list.SetPipeline(v->pipeline.get());
  list.SetComputePipelineLayout(v->layout.get());
  list.SetComputeDescriptorSet(0, &set);
  list.SetComputePushConstants(0, std::span(reinterpret_cast<const uint8_t*>(&c), sizeof(c)));
  // Rounded up so that the right and bottom edges are covered: a width of 1366 gives 1373 / 8 =
  // 171 groups, which reach 1368.
  list.Dispatch((c.width + kOutputGroupSize - 1) / kOutputGroupSize, (c.height + kOutputGroupSize - 1) / kOutputGroupSize,
                1);
}

}  // namespace tb::native
