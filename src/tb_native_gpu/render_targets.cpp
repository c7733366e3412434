/*
 * Keeps, per destination address, a texture holding what a resolve sent there, so that later draws
 * can sample it. NativeResolve makes sure the device and frame are ready and then takes the depth
 * or the colour path; both work on the entry in s.draw.resolved and record into the current
 * command list. Copies disturb the bound target, so a path that records them ends by binding it
 * again. Textures the depth path replaces go to a retired list, which ReleaseRetiredResolves
 * empties once they are old enough.
 */
#include "tb_native_gpu/render_targets.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "rex/logging.h"
#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/draw_textures.h"
#include "tb_native_gpu/frame_begin.h"
#include "tb_native_gpu/native_settings.h"
#include "tb_native_gpu/upload_memory.h"

namespace tb::native {
namespace {

using rex::render::Format;
using rex::render::TextureLayout;

auto logger() { return rex::GetLogger("gpu"); }

// All slots taken: the shared fallback slot 0.
uint32_t take_descriptor(NativeRendererState& s) { return TakeTextureDescriptor(s); }

// Moves the texture out instead of destroying it, as commands already recorded may still sample
// it. Its descriptor stays taken for as long, and the entry falls back to slot 0.
void retire(NativeRendererState& s, ResolvedImage& e) {
  if (!e.texture) return;
  s.draw.retired_resolves.push_back({s.frame_number.load(), std::move(e.texture), e.descriptor});
  e.descriptor = 0;
}

void rebind(NativeRendererState& s) {
  // Forgetting the framebuffer makes BindRenderTarget bind afresh instead of taking the one from
  // before the copy as still in place.
  s.bound_framebuffer = nullptr;
  BindRenderTarget(s);
}

// The depth copy needs a compute shader that is compiled at run time; with
// no compiler it is never available and depth resolves of drawn depth leave
// their destination as it was.
bool ensure_depth_pass(NativeRendererState& s) {
  // The flag limits the warning to one per renderer state; the result is false on each call.
  if (!s.draw.depth_pass_tried) {
    s.draw.depth_pass_tried = true;
    logger()->warn("TBNATIVE depth copy shader: no shader compiler available");
  }
  return false;
}

void depth_resolve(NativeRendererState& s, uint32_t destination) {
  ResolvedImage& e = ResolvedImageEntry(s, destination);
  if (s.scene_depth_drawn && s.depth_copy) {
    ensure_depth_pass(s);
    return;
  }
  // No depth was drawn, so the clear value describes the whole surface and a single texel can
  // stand for it. The value is handled as bits: 1.0 is stored as 0x3F800000, and the comparison
  // below is exact.
  const uint32_t v = std::bit_cast<uint32_t>(s.last_depth_clear);
  e.pending = false;
  auto& pending = s.draw.pending_depth;
  // This resolve replaces a depth copy still queued for the same destination.
  pending.erase(std::remove(pending.begin(), pending.end(), destination), pending.end());
  // The texture already holds this value, so repeated clears to one depth cost no texture or
  // upload.
  if (e.texture && e.constant && e.stored == v) return;
  retire(s, e);
  rex::render::TextureDesc desc;
  desc.format = Format::kR32Float;
  e.texture = s.device->CreateTexture(desc);
  e.descriptor = take_descriptor(s);
  e.constant = true;
  e.stored = v;
  FlushUploads(s, 512);
  if (e.texture && s.upload_cursor + 511 <= kUploadFlushLimit + 0xFFF) {
    const int64_t at = ReserveUpload(s, 256, 512);
    if (at >= 0) {
      std::memcpy(s.upload_mapped + at, &v, 4);
      auto* list = s.command_list;
      list->Barrier(e.texture.get(), TextureLayout::kCopyDest);
      rex::render::BufferFootprint footprint;
      footprint.offset = uint64_t(at);
      footprint.width = footprint.height = 1;
      list->CopyBufferToTexture(e.texture.get(), {}, s.upload_buffer.get(), footprint);
      list->Barrier(e.texture.get(), TextureLayout::kShaderRead);
      if (s.texture_set) s.texture_set->SetTexture(e.descriptor, e.texture.get(), TextureLayout::kShaderRead);
    }
  }
  rebind(s);
}

void colour_resolve(NativeRendererState& s, uint32_t destination) {
  BindRenderTarget(s);
  auto& d = s.draw;
  // A second resolve to the same address with nothing drawn since would copy the same pixels, so
  // it is dropped. A different address goes through even without new draws.
  if (destination == d.last_colour_resolve && !d.drawn_since_colour_resolve) return;
  d.last_colour_resolve = destination;
  d.drawn_since_colour_resolve = false;
  ResolvedImage& e = ResolvedImageEntry(s, destination);
  // Made when the entry has no texture and reused by later resolves, so its descriptor stays the
  // same.
  if (!e.texture) {
    rex::render::TextureDesc desc;
    desc.width = s.scene_width;
    desc.height = s.scene_height;
    desc.format = Format::kB8G8R8A8Unorm;
    e.texture = s.device->CreateTexture(desc);
    if (!e.texture) return;
    e.descriptor = take_descriptor(s);
    e.constant = false;
    if (s.texture_set) s.texture_set->SetTexture(e.descriptor, e.texture.get(), TextureLayout::kShaderRead);
  }
  auto* list = s.command_list;
  if (s.bound_is_scene) {
    CopySceneColour(s, e.texture.get());
  } else if (s.bound_texture) {
    list->Barriers(std::array{rex::render::TextureBarrier{s.bound_texture, TextureLayout::kCopySource},
                              rex::render::TextureBarrier{e.texture.get(), TextureLayout::kCopyDest}});
    list->CopyTexture(e.texture.get(), s.bound_texture);
  }
  // Runs whichever source was copied, because draws that sample the entry expect the shader-read
  // layout.
  list->Barrier(e.texture.get(), TextureLayout::kShaderRead);
  rebind(s);
  ProfileMark(s, fmt::format("resolve {:08X}", destination));
}

}  // namespace

// Indexing creates an empty entry for an address not seen before, so callers test `texture` to
// tell whether it holds anything.
ResolvedImage& ResolvedImageEntry(NativeRendererState& s, uint32_t address) { return s.draw.resolved[address]; }

void NativeResolve(NativeRendererState& s, uint32_t flags, uint32_t destination) {
  if (IsTracedFrame(s.frame_number.load()))
    logger()->info("TBNATIVE trace resolve flags {:X} dest {:08X}", flags, destination);
  if (destination == 0 || cfg::skip_resolves || !EnsureDevice(s)) return;
  // Has to come before either path, since both record into s.command_list.
  BeginFrame(s);
  if (flags & kResolveDepthFlag)
    depth_resolve(s, destination);
  else
    colour_resolve(s, destination);
}

void ReleaseRetiredResolves(NativeRendererState& s) {
  const uint64_t frame = s.frame_number.load();
  std::erase_if(s.draw.retired_resolves, [&](const RetiredResolve& r) {
    // Something retired in frame 10 is kept through frame 12 and released in frame 13. Erasing the
    // entry destroys its texture, and its descriptor can be handed out again from then on.
    if (r.frame + 3 > frame) return false;
    FreeTextureDescriptor(s, r.descriptor);
    return true;
  });
}

}  // namespace tb::native
