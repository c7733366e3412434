#include "support/stage_drawing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game_menus/game_menus.h"
#include "image_constants.h"
#include "player_control/player_control.h"
#include "render_device/render_device.h"
#include "render_models/render_models.h"
#include "support/glyph_shaders.h"
#include "support/shader_blob_writer.h"
#include "support/transform_shaders.h"
#include "tb_pch.h"
#include "world_geometry/collision_tiles.h"

namespace tb::test {
namespace {

constexpr uint32_t kPlayerViewMode = 2;

// oC0 = the pixel constant c0 (the constant-colour quads).
ShaderBlobSpec constant_colour_pixel_shader() {
  using namespace cf;
  ShaderBlobSpec ps;
  ps.constants = {{"Colour", 2, 0, 1}};
  Alu out;
  out.vector_opcode = 2, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = out.reg[1] = 0;
  out.is_register[0] = out.is_register[1] = false;
  ps.microcode = {Pair(Exec(2, 1, 1), Op(0)), out.Encode()};
  return ps;
}

// Lays blobs out from the area's start, each on a 16-byte boundary.
class AreaWriter {
 public:
  explicit AreaWriter(uint8_t* base) : base_(base) {}
  uint32_t Put(const std::vector<uint8_t>& bytes) {
    const uint32_t at = next_;
    if (bytes.size() > kStageDrawingAreaEnd - at) {
      fits_ = false;
      return 0;
    }
    rex::WriteBytes(base_, at, bytes.data(), bytes.size());
    next_ = (at + uint32_t(bytes.size()) + 15) & ~15u;
    return at;
  }
  bool fits() const { return fits_; }

 private:
  uint8_t* base_;
  uint32_t next_ = kStageDrawingArea;
  bool fits_ = true;
};

void put_vertex_entry(uint8_t* base, AreaWriter& area, uint32_t n, const ShaderBlobSpec& shader,
                      const std::vector<uint8_t>& elements) {
  const uint32_t entry = kBuiltinVertexShaders + 16 * n;
  Store32(base, entry, area.Put(WriteShaderBlob(shader)));
  Store32(base, entry + 4, area.Put(elements));
  Store32(base, entry + 8, 0);
  Store32(base, entry + 12, 0);
}

}  // namespace

bool WriteStageDrawing(uint8_t* base) {
  AreaWriter area(base);
  // Constant-colour quads: the position alone.
  put_vertex_entry(base, area, 0, TransformVertexShader(12, {}), VertexDeclaration({{0, kFetchFloat3, kUsagePosition}}));
  // The full-screen pass: position and texel coordinates.
  put_vertex_entry(base, area, 2, TransformVertexShader(20, {{TexelFetch(1, 12), kUsageTexcoord}}),
                   VertexDeclaration({{0, kFetchFloat3, kUsagePosition}, {12, kFetchFloat2, kUsageTexcoord}}));
  // Flat drawing: position and colour (of 16- and 24-byte vertices).
  put_vertex_entry(base, area, 4, TransformVertexShader(24, {{ColourFetch(1), kUsageColour}}),
                   VertexDeclaration({{0, kFetchFloat3, kUsagePosition}, {12, kFetchColourBytes, kUsageColour}}));
  // Textured drawing: position, colour and texel coordinates.
  put_vertex_entry(base, area, 6,
                   TransformVertexShader(24, {{ColourFetch(1), kUsageColour}, {TexelFetch(2, 16), kUsageTexcoord}}),
                   VertexDeclaration({{0, kFetchFloat3, kUsagePosition}, {12, kFetchColourBytes, kUsageColour},
                                {16, kFetchFloat2, kUsageTexcoord}}));
  const std::pair<uint32_t, ShaderBlobSpec> pixel_shaders[] = {
      {0, VertexColourPixelShader()}, {1, constant_colour_pixel_shader()}, {3, TexturedPixelShader("Texture")}};
  for (const auto& [n, shader] : pixel_shaders) {
    Store32(base, kBuiltinPixelShaders + 8 * n, area.Put(WriteShaderBlob(shader)));
    Store32(base, kBuiltinPixelShaders + 8 * n + 4, 0);
  }

  // The identity the immediate draws take for a matrix they are not given
  // (the flat draws' projection among them).
  for (uint32_t i = 0; i < 16; ++i) StoreF32(base, kConst62EB0 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);

  // The scene pass draws from the player's own view, whose view field the
  // player's control step keeps (0 would take the debug view's fixed
  // camera, which leaves the field unset).
  for (uint32_t word : {kDebugModeWordA, kDebugModeWordB, kDebugModeWordC}) Store32(base, word, kPlayerViewMode);

  // The players' world scale, which a stage start divides the eye's place by.
  StoreF32(base, kPlayerScale, 1.0f);

  // The players' aspect: their pane's (4:3 in screen units) times the
  // display's factor for the screen ratio the window asks for (4:3 takes
  // one, 16:9 and 21:9 widen it) and the screen units' scale.
  StoreF32(base, kConst372C, 1.0f);
  StoreF32(base, kConst3D44, 4.0f / 3.0f);
  StoreF32(base, kConst3D40, 7.0f / 4.0f);
  StoreF32(base, kConst3258, 1.0f);

  // The environment view of the tiles. Its step toward drawing every
  // element it meets rises by the percent factor a frame and keeps 0.995 of
  // itself, so it settles at 2, where it draws every element; it starts
  // there, so the whole floor and its walls are drawn from the stage's first
  // frame (from 0 only a share of them is, up to about 140 frames in). The
  // cube it draws in reaches past the synthetic stage from anywhere in it.
  Store8(base, kEnvironmentSwitch, 1);
  StoreF32(base, kConstF40, 0.01f);
  StoreF32(base, kConst3CB4, 0.995f);
  StoreF32(base, kCollisionViewStep, 2.0f);
  StoreF32(base, kCollisionViewCubeLow, -2048.0f);
  StoreF32(base, kConst45B8, 2048.0f);
  StoreF32(base, kCollisionViewTexelEnd, 1.0f);
  return area.fits();
}

}  // namespace tb::test
