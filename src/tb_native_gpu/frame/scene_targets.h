#pragma once
// The targets the game draws into: the scene's colour and depth at the
// chosen size and sample count, the offscreen targets of other surfaces,
// what is bound now, and the scene depth's bookkeeping. The routines that
// bind and resolve them are in render_targets.h.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rex/render/render.h"

namespace tb::native {

struct OffscreenTarget {
  std::unique_ptr<rex::render::Texture> texture;
  std::unique_ptr<rex::render::Framebuffer> framebuffer;
};

struct SceneTargets {
  uint32_t scene_width = 1280, scene_height = 720;
  double render_scale = 1.0;
  uint32_t scene_samples = 1;
  std::unique_ptr<rex::render::Texture> scene_colour, scene_depth;
  std::unique_ptr<rex::render::Framebuffer> scene_framebuffer;
  bool depth_copy = false;
  // The game's surfaces and what is bound.
  uint32_t colour_surface = 0, depth_surface = 0, last_scene_colour_surface = 0;
  const rex::render::Framebuffer* bound_framebuffer = nullptr;
  const rex::render::Texture* bound_texture = nullptr;
  bool bound_is_scene = true;
  std::unordered_map<uint32_t, OffscreenTarget> offscreen_targets;
  std::vector<uint32_t> pending_resolves;
  // Scene depth bookkeeping.
  float last_depth_clear = 1.0f;
  bool scene_depth_drawn = true;
  uint64_t depth_generation = 1;
};

}  // namespace tb::native
