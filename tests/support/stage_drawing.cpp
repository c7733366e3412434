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
#include "tb_pch.h"
#include "world_geometry/collision_tiles.h"

namespace tb::test {
namespace {

// Console fetch formats, which the declarations' element types also carry.
constexpr uint32_t kFloat3 = 57, kFloat2 = 37, kColourBytes = 6;
constexpr uint32_t kUsagePosition = 0, kUsageTexcoord = 5, kUsageColour = 10;
constexpr uint32_t kPlayerViewMode = 2;

// A vertex shader over fetched elements: the position's (three floats,
// into r0) first, which carries the vertex's stride, then the others (r1,
// r2 ...). The immediate transform's four registers (the upload's c0..c3)
// each hold a column of the product, so a position's clip coordinate i is
// its dot product with register i; element k goes on to interpolator k - 1.
ShaderBlobSpec transform_shader(uint32_t stride, const std::vector<std::pair<Words, uint32_t>>& others) {
  using namespace cf;
  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.constants = {{"Transform", 2, 0, 4}};
  std::vector<Words> code = {GlyphVertexFetch(0, Selectors(0, 1, 2, 5), kFloat3, false, 0, stride, false)};
  vs.vertex_elements = {VertexElement(1, kUsagePosition, 0)};
  for (uint32_t k = 0; k < others.size(); ++k) {
    code.push_back(others[k].first);
    vs.vertex_elements.push_back(VertexElement(2 + k, others[k].second, 0));
  }
  const uint32_t fetches = uint32_t(code.size());
  constexpr uint32_t kClip = 7;
  for (uint32_t i = 0; i < 4; ++i) {
    Alu dot;
    dot.vector_opcode = 15, dot.vector_dest = kClip, dot.vector_mask = 1u << i;
    dot.reg[0] = 0;
    dot.reg[1] = i, dot.is_register[1] = false;
    code.push_back(dot.Encode());
  }
  Alu position;
  position.vector_opcode = 2, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = position.reg[1] = kClip;
  code.push_back(position.Encode());
  for (uint32_t k = 1; k < fetches; ++k) {
    Alu out;
    out.vector_opcode = 2, out.exported = true, out.vector_dest = k - 1, out.vector_mask = 0xF;
    out.reg[0] = out.reg[1] = k;
    code.push_back(out.Encode());
    vs.outputs.push_back(VertexOutput(kUsageTexcoord, k - 1));
  }
  // An exec block holds at most six instructions: two blocks take twelve.
  const uint32_t first = std::min<uint32_t>(6, uint32_t(code.size()));
  const uint32_t first_fetches = (1u << std::min(fetches, first)) - 1;
  if (first == code.size())
    vs.microcode = {Pair(Exec(2, 1, first, first_fetches), Op(0))};
  else
    vs.microcode = {Pair(Exec(1, 1, first, first_fetches), Exec(2, 1 + first, uint32_t(code.size()) - first,
                                                                (1u << (fetches > first ? fetches - first : 0)) - 1))};
  vs.microcode.insert(vs.microcode.end(), code.begin(), code.end());
  return vs;
}

// The colour word's bytes (alpha, red, green, blue in memory) and texel
// coordinates (two floats) after the position.
Words colour_fetch(uint32_t dest) {
  return GlyphVertexFetch(dest, Selectors(2, 1, 0, 3), kColourBytes, false, 12, 0, true);
}
Words texel_fetch(uint32_t dest, uint32_t offset) {
  return GlyphVertexFetch(dest, Selectors(0, 1, 4, 5), kFloat2, false, offset, 0, true);
}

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

struct Element {
  uint16_t offset;
  uint32_t type;
  uint8_t usage;
};

// Stream 0 elements, then the list's end.
std::vector<uint8_t> declaration(std::initializer_list<Element> elements) {
  std::vector<uint8_t> out;
  const auto put = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
  };
  for (const Element& e : elements) {
    put(e.offset);
    put(e.type);
    put(uint32_t(e.usage) << 16);
  }
  put(0x00FF0000);
  put(0xFFFFFFFF);
  return out;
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
  put_vertex_entry(base, area, 0, transform_shader(12, {}), declaration({{0, kFloat3, kUsagePosition}}));
  // The full-screen pass: position and texel coordinates.
  put_vertex_entry(base, area, 2, transform_shader(20, {{texel_fetch(1, 12), kUsageTexcoord}}),
                   declaration({{0, kFloat3, kUsagePosition}, {12, kFloat2, kUsageTexcoord}}));
  // Flat drawing: position and colour (of 16- and 24-byte vertices).
  put_vertex_entry(base, area, 4, transform_shader(24, {{colour_fetch(1), kUsageColour}}),
                   declaration({{0, kFloat3, kUsagePosition}, {12, kColourBytes, kUsageColour}}));
  // Textured drawing: position, colour and texel coordinates.
  put_vertex_entry(base, area, 6,
                   transform_shader(24, {{colour_fetch(1), kUsageColour}, {texel_fetch(2, 16), kUsageTexcoord}}),
                   declaration({{0, kFloat3, kUsagePosition}, {12, kColourBytes, kUsageColour},
                                {16, kFloat2, kUsageTexcoord}}));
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
  // itself, so it settles at 2 and the whole floor and its walls are drawn
  // from about 140 frames into the stage on. The cube it draws in reaches
  // past the synthetic stage from anywhere in it.
  Store8(base, kEnvironmentSwitch, 1);
  StoreF32(base, kConstF40, 0.01f);
  StoreF32(base, kConst3CB4, 0.995f);
  StoreF32(base, kCollisionViewCubeLow, -2048.0f);
  StoreF32(base, kConst45B8, 2048.0f);
  StoreF32(base, kCollisionViewTexelEnd, 1.0f);
  return area.fits();
}

}  // namespace tb::test
