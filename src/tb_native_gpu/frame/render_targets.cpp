/*
 * Mirrors resolves into host textures kept by destination address, where the draws' texture lookup
 * then finds them. NativeResolve sends colour to an immediate copy; depth becomes either a
 * one-texel texture holding the last clear value or a full-size compute copy that is only noted as
 * owed. RefreshResolvedImage records an owed copy when ResolvedTextureSlot is asked for a picture
 * to sample, or when RefreshPendingResolves walks the list. An entry's pending flag and its place
 * in pending_depth change together. Replaced textures and descriptor sets are parked with their
 * frame number, and ReleaseRetiredResolves drops them once three frames have passed.
 */
#include "tb_native_gpu/frame/render_targets.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "rex/logging.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/layout_builder.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/textures/draw_textures.h"

namespace tb::native {
namespace {

using rex::render::Format;
using rex::render::TextureLayout;

auto logger() { return rex::GetLogger("gpu"); }

// All slots taken: the shared fallback slot 0.
uint32_t take_descriptor(NativeRendererState& s) { return TakeTextureDescriptor(s); }

// The texture table lets go of the picture now: the table versions that
// name it are then replaced with it and outlive it by no frame.
void retire(NativeRendererState& s, ResolvedImage& e) {
  if (!e.texture) return;
  if (s.texture_set) s.texture_set->Forget(e.texture.get());
  // The texture and its descriptor number stay reserved together, because command lists of earlier
  // frames may still sample them. Only these two fields of the entry are cleared; the caller sets
  // constant and stored anew when it makes the next texture.
  s.draw->retired_resolves.push_back({s.frame_number.load(), std::move(e.texture), e.descriptor});
  e.descriptor = 0;
}

void rebind(NativeRendererState& s) {
  s.targets->bound_framebuffer = nullptr;
  BindRenderTarget(s);
}

// Scene depth (t0) into a float texture (u1), one thread a pixel.
constexpr char kDepthCopyShader[] = R"(
#ifdef MSAA
[[vk::binding(0, 0)]] Texture2DMS<float> g_Source : register(t0);
#else
[[vk::binding(0, 0)]] Texture2D<float> g_Source : register(t0);
#endif
[[vk::binding(1, 0)]] RWTexture2D<float> g_Destination : register(u1);

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width, height;
    g_Destination.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
        return;
#ifdef MSAA
    g_Destination[id.xy] = g_Source.Load(int2(id.xy), 0);
#else
    g_Destination[id.xy] = g_Source.Load(int3(id.xy, 0));
#endif
}
)";

constexpr rex::render::DescriptorRange kDepthRanges[2] = {{rex::render::DescriptorType::kTexture, 1},
                                                          {rex::render::DescriptorType::kStorageTexture, 1}};
constexpr rex::render::DescriptorSetDesc kDepthSetDesc{kDepthRanges, 2};

// Builds the compute pass on the first depth resolve that needs it. A failure leaves tried set, so
// later resolves return at once instead of compiling and logging again; ResetDepthCopies clears
// it.
bool ensure_depth_pass(NativeRendererState& s) {
  DepthCopyPass& pass = s.draw->depth_pass;
  if (pass.pipeline) return true;
  if (pass.tried) return false;
  pass.tried = true;
  // The shader's source type must match the depth texture: a multisampled one is read through
  // Texture2DMS, of which the copy takes sample 0. The pipeline is therefore tied to the sample
  // count it was built for.
  std::string hlsl = s.targets->scene_samples > 1 ? "#define MSAA 1\n" : "";
  hlsl += kDepthCopyShader;
  std::vector<uint8_t> code;
  std::string message = "no shader compiler";
  const auto& compile = Translation().compile_compute;
  // The preset message is what gets logged when no compile function is installed; otherwise the
  // compiler can put its own there.
  if (!compile || !compile(hlsl, code, message)) {
    logger()->warn("TBNATIVE depth copy shader: {}", message.substr(0, 300));
    return false;
  }
  LayoutDescBuilder builder;
  builder.AddDescriptorSet(kDepthSetDesc);
  pass.layout = s.device->CreatePipelineLayout(builder.Finish());
  pass.shader = s.device->CreateShader(code, "main",
                                       s.use_vulkan ? rex::render::ShaderFormat::kSpirv : rex::render::ShaderFormat::kDxil);
  if (pass.layout && pass.shader) pass.pipeline = s.device->CreateComputePipeline({pass.layout.get(), pass.shader.get()});
  if (!pass.pipeline) {
    logger()->warn("TBNATIVE depth copy pass could not be made");
    return false;
  }
  pass.tried = false;
  return true;
}

// A full-size float texture for the destination and its descriptor set.
bool make_depth_copy(NativeRendererState& s, uint32_t destination, ResolvedImage& e) {
  rex::render::TextureDesc desc;
  desc.width = s.targets->scene_width;
  desc.height = s.targets->scene_height;
  desc.format = Format::kR32Float;
  desc.usage = rex::render::texture_usage::kSampled | rex::render::texture_usage::kStorage;
  e.texture = s.device->CreateTexture(desc);
  if (!e.texture) return false;
  e.descriptor = take_descriptor(s);
  e.constant = false;
  // The generation count starts at 1, so 0 marks a texture that holds no copy yet and the first
  // refresh does not skip it.
  e.stored = 0;
  DepthCopyPass& pass = s.draw->depth_pass;
  // The old set names the previous texture and may still be in use by a list in flight, so it is
  // parked rather than destroyed.
  if (auto old = pass.sets.find(destination); old != pass.sets.end() && old->second)
    pass.retired_sets.push_back({s.frame_number.load(), std::move(old->second)});
  auto set = s.device->CreateDescriptorSet(kDepthSetDesc);
  if (set) {
    // These layouts have to agree with the barriers RefreshResolvedImage records before its
    // dispatch: shader read for the depth, general for the storage texture.
    set->SetTexture(0, s.targets->scene_depth.get(), TextureLayout::kShaderRead);
    set->SetTexture(1, e.texture.get(), TextureLayout::kGeneral);
  }
  // A set that could not be created is stored as null; RefreshResolvedImage checks for that and
  // records no copy.
  pass.sets[destination] = std::move(set);
  return true;
}

// Picks between the two forms of a depth picture. Note that stored has two meanings: with constant
// set it holds the bits of the clear value, otherwise the depth generation last copied.
void depth_resolve(NativeRendererState& s, uint32_t destination) {
  ResolvedImage& e = ResolvedImageEntry(s, destination);
  if (s.targets->scene_depth_drawn && s.targets->depth_copy) {
    if (!ensure_depth_pass(s)) return;
    if (e.texture && !e.constant) {
      // Nothing was added to the depth since the last copy, so the texture already holds what this
      // resolve asks for.
      if (e.stored == s.targets->depth_generation) return;
    } else {
      retire(s, e);
      if (!make_depth_copy(s, destination, e)) return;
    }
    // The copy itself waits until the picture is needed.
    if (!e.pending) {
      e.pending = true;
      s.draw->pending_depth.push_back(destination);
    }
    return;
  }
  // With no drawn depth to copy, every pixel would hold the clear value, so one texel is enough.
  // The bits are compared, not the floats: 1.0f is kept as 0x3F800000.
  const uint32_t v = std::bit_cast<uint32_t>(s.targets->last_depth_clear);
  // The constant replaces any copy still owed to this address; left in the list, it would be
  // walked for nothing.
  e.pending = false;
  auto& pending = s.draw->pending_depth;
  pending.erase(std::remove(pending.begin(), pending.end(), destination), pending.end());
  if (e.texture && e.constant && e.stored == v) return;
  retire(s, e);
  rex::render::TextureDesc desc;
  desc.format = Format::kR32Float;
  e.texture = s.device->CreateTexture(desc);
  e.descriptor = take_descriptor(s);
  e.constant = true;
  e.stored = v;
  FlushUploads(s, 512);
  if (e.texture && s.upload->ring_cursor + 511 <= kUploadFlushLimit + 0xFFF) {
    // Only the four bytes of the single texel are written. A negative offset means no room was
    // reserved, and the copy is then not recorded.
    const int64_t at = ReserveUpload(s, 256, 512);
    if (at >= 0) {
      std::memcpy(s.upload->ring_mapped + at, &v, 4);
      auto* list = s.frame.command_list;
      list->Barrier(e.texture.get(), TextureLayout::kCopyDest);
      rex::render::BufferFootprint footprint;
      footprint.offset = uint64_t(at);
      footprint.width = footprint.height = 1;
      list->CopyBufferToTexture(e.texture.get(), {}, s.upload->ring.get(), footprint);
      list->Barrier(e.texture.get(), TextureLayout::kShaderRead);
      if (s.texture_set) s.texture_set->SetTexture(e.descriptor, e.texture.get(), TextureLayout::kShaderRead);
    }
  }
  rebind(s);
}

void colour_resolve(NativeRendererState& s, uint32_t destination) {
  // Binding comes first so that bound_is_scene and bound_texture, which choose the source below,
  // describe the target the game has set now.
  BindRenderTarget(s);
  auto& d = *s.draw;
  // A repeated resolve to the same address with no draw in between would copy the same picture
  // again.
  if (destination == d.last_colour_resolve && !d.drawn_since_colour_resolve) return;
  d.last_colour_resolve = destination;
  d.drawn_since_colour_resolve = false;
  ResolvedImage& e = ResolvedImageEntry(s, destination);
  // The texture is made once and then reused, so its descriptor stays the same from one resolve to
  // the next.
  if (!e.texture) {
    rex::render::TextureDesc desc;
    desc.width = s.targets->scene_width;
    desc.height = s.targets->scene_height;
    desc.format = Format::kB8G8R8A8Unorm;
    e.texture = s.device->CreateTexture(desc);
    if (!e.texture) return;
    e.descriptor = take_descriptor(s);
    e.constant = false;
    if (s.texture_set) s.texture_set->SetTexture(e.descriptor, e.texture.get(), TextureLayout::kShaderRead);
  }
  if (s.targets->bound_is_scene) {
    CopySceneColour(s, e.texture.get());
  } else if (s.targets->bound_texture) {
    auto* list = s.frame.command_list;
    list->Barriers(std::array{rex::render::TextureBarrier{s.targets->bound_texture, TextureLayout::kCopySource},
                              rex::render::TextureBarrier{e.texture.get(), TextureLayout::kCopyDest}});
    list->CopyTexture(e.texture.get(), s.targets->bound_texture);
  }
  // After the copy: a scene's may have gone on in a list of its own.
  s.frame.command_list->Barrier(e.texture.get(), TextureLayout::kShaderRead);
  rebind(s);
  ProfileMark(s, fmt::format("resolve {:08X}", destination));
}

}  // namespace

// Indexing adds a default entry for a new address, so the result is always a valid reference,
// though its texture may be null.
ResolvedImage& ResolvedImageEntry(NativeRendererState& s, uint32_t address) { return s.draw->resolved[address]; }

bool ResolvedTextureSlot(NativeRendererState& s, uint32_t texture_object, bool use, uint32_t& descriptor) {
  auto it = s.draw->resolved.find(texture_object);
  if (it == s.draw->resolved.end()) return false;
  // A pending depth copy is made before it is sampled.
  if (use && it->second.pending) {
    // Counted as the frame number plus one, the same way RefreshPendingResolves counts, so the two
    // can be compared.
    it->second.last_sampled = s.frame_number.load() + 1;
    RefreshResolvedImage(s, texture_object, it->second);
  }
  descriptor = it->second.descriptor;
  return true;
}

void RefreshResolvedImage(NativeRendererState& s, uint32_t address, ResolvedImage& e) {
  // The debt is struck off before the checks below, so an entry that cannot be copied is not tried
  // again until another depth resolve asks for it.
  e.pending = false;
  auto& pending = s.draw->pending_depth;
  pending.erase(std::remove(pending.begin(), pending.end(), address), pending.end());
  if (!e.texture || e.constant || e.stored == s.targets->depth_generation) return;
  DepthCopyPass& pass = s.draw->depth_pass;
  auto set = pass.sets.find(address);
  if (!pass.pipeline || set == pass.sets.end() || !set->second || !s.targets->scene_depth) return;
  auto* list = s.frame.command_list;
  list->Barriers(std::array{rex::render::TextureBarrier{s.targets->scene_depth.get(), TextureLayout::kShaderRead},
                            rex::render::TextureBarrier{e.texture.get(), TextureLayout::kGeneral}});
  list->SetPipeline(pass.pipeline.get());
  list->SetComputePipelineLayout(pass.layout.get());
  list->SetComputeDescriptorSet(0, set->second.get());
  // Rounded up to whole groups of 8 by 8: 1280x720 gives 160 by 90 groups, while a width of 1285
  // gives 161, which reach pixel 1287. The shader drops the threads past the edge.
  list->Dispatch((s.targets->scene_width + 7) / 8, (s.targets->scene_height + 7) / 8, 1);
  // The depth goes back to its writable layout because later draws of the frame still test against
  // it and write to it.
  list->Barriers(std::array{rex::render::TextureBarrier{s.targets->scene_depth.get(), TextureLayout::kDepthWrite},
                            rex::render::TextureBarrier{e.texture.get(), TextureLayout::kShaderRead}});
  e.stored = s.targets->depth_generation;
  s.end->depth_copies += 1;
  if (s.texture_set) s.texture_set->SetTexture(e.descriptor, e.texture.get(), TextureLayout::kShaderRead);
  // The draw path binds its layout and sets again before its next draw.
  s.layout_bound = false;
}

void RefreshPendingResolves(NativeRendererState& s, uint64_t sampled_within) {
  const uint64_t frame = s.frame_number.load() + 1;
  // A copy changes the list: walk a copy of it.
  const std::vector<uint32_t> owed = s.draw->pending_depth;
  for (uint32_t address : owed) {
    auto it = s.draw->resolved.find(address);
    if (it == s.draw->resolved.end()) continue;
    // Copies not sampled lately stay owed. With sampled_within 2 and a frame count of 10, an entry
    // last sampled at 8 is refreshed and one at 7 is passed over. kAllPending turns this check
    // off.
    if (sampled_within != kAllPending && it->second.last_sampled + sampled_within < frame) continue;
    RefreshResolvedImage(s, address, it->second);
  }
}

void ResetDepthCopies(NativeRendererState& s) {
  for (uint32_t address : s.draw->pending_depth)
    if (auto it = s.draw->resolved.find(address); it != s.draw->resolved.end()) it->second.pending = false;
  // Colour entries also have constant unset, so they are retired here along with the depth copies.
  // The one-texel constants do not depend on the scene's targets and stay.
  for (auto& [address, e] : s.draw->resolved)
    if (e.texture && !e.constant) retire(s, e);
  s.draw->pending_depth.clear();
  for (auto& [address, set] : s.draw->depth_pass.sets)
    if (set) s.draw->depth_pass.retired_sets.push_back({s.frame_number.load(), std::move(set)});
  s.draw->depth_pass.sets.clear();
  // With the pipeline gone, ensure_depth_pass compiles again for the new sample count, and
  // clearing tried gives a pass that failed before another chance.
  s.draw->depth_pass.pipeline.reset();
  s.draw->depth_pass.shader.reset();
  s.draw->depth_pass.layout.reset();
  s.draw->depth_pass.tried = false;
}

void NativeResolve(NativeRendererState& s, uint32_t flags, uint32_t destination) {
  if (IsTracedFrame(s.frame_number.load()))
    logger()->info("TBNATIVE trace resolve flags {:X} dest {:08X}", flags, destination);
  if (destination == 0 || cfg::skip_resolves || !EnsureDevice(s)) return;
  // The copies are recorded into the frame's command list, so a frame has to be open before either
  // path runs.
  BeginFrame(s);
  if (flags & kResolveDepthFlag)
    depth_resolve(s, destination);
  else
    colour_resolve(s, destination);
}

void ReleaseRetiredResolves(NativeRendererState& s) {
  const uint64_t frame = s.frame_number.load();
  // Something retired in frame 10 goes once the frame number reaches 13. Sets are dropped ahead of
  // textures, so a set parked together with its texture does not outlive it.
  std::erase_if(s.draw->depth_pass.retired_sets, [&](const RetiredSet& r) { return r.frame + 3 <= frame; });
  std::erase_if(s.draw->retired_resolves, [&](const RetiredResolve& r) {
    if (r.frame + 3 > frame) return false;
    if (s.texture_set) s.texture_set->Forget(r.texture.get());
    // The number is handed back only now; given out earlier, a new picture could take a slot that
    // frames in flight still read.
    FreeTextureDescriptor(s, r.descriptor);
    return true;
  });
}

}  // namespace tb::native
