// The two fonts start-up loads: glyph-table fonts rasterised from a Debian
// face (the main font larger than the message font), what the image holds for their
// kind (the routine table, the shaders and the vertex declaration the kind's
// shaders are made from at start-up), what drawing a text reads there, and
// the frame's tile rectangles the render targets are sized by.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "atlas_font/atlas_font.h"
#include "core_matrix4/startup_2d.h"
#include "game_resource_startup/resource_startup.h"
#include "guest_image.h"
#include "image_constants.h"
#include "render_draw/render_draw.h"
#include "render_text/render_text.h"
#include "render_front/render_front.h"
#include "scene/scene_records.h"
#include "support/glyph_shaders.h"
#include "support/transform_shaders.h"
#include "synthetic_fonts.h"
#include "text_engine/text_engine.h"

namespace tb::synth {
namespace {

constexpr uint32_t kScreenWidth = 1280, kScreenHeight = 720;
// The packages' type names are the registered ones: the font type (whose
// name is also the glyph-table kind's) and the texture type.
constexpr int kFontType = 0, kTextureType = 1;
// What the image's shader words may take before the next one.
constexpr uint32_t kVertexCodeRoom = kGlyphTablePixelCodeB - kGlyphTableVertexCode;
constexpr uint32_t kPixelCodeARoom = kGlyphTableVertexCode - kGlyphTablePixelCodeA;
constexpr uint32_t kPixelCodeBRoom = kGlyphTableFontTable - kGlyphTablePixelCodeB;

bool write_package(const std::filesystem::path& file, SyntheticFontKind kind) {
  test::PackageSpec spec;
  spec.magic = kPackageMagicText;
  spec.signature = kPackageSignatureText;
  test::FontPackageSpec font;
  std::string error;
  if (!SyntheticFont(kind, kDefaultAllocator, kPhysicalAllocator, kTypeNames[kFontType], kTypeNames[kTextureType], font,
                     error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  const auto bytes = test::FontPackage(spec, font);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The kind's routines by slot. Its space, fixed-advance, factor, default
// character and style-count slots are its own routines that no description
// gives; the synthetic fonts answer them through the kind's known queries,
// whose values the packages choose: the width of "W" for a space and a fixed
// advance, the third metric (1) as the factor, the character map's words
// +16 (the replacement character) and +20 (one style).
void write_routine_table(GuestImage& image) {
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> table[] = {
      {kFontSlotDestroy, &slots::FontElementDelete},
      {kFontSlotDrawRun, &slots::ShaderDrawEntry},
      {kFontSlotMeasure, &slots::ShaderMeasureEntry},
      {kFontSlotFixedAdvance, &slots::FontWidthOfW},
      {kFontSlotHeight, &slots::FontMetric0},
      {kFontSlotSpaceAdvance, &slots::FontWidthOfW},
      {kFontSlotDepth, &slots::FontMetric4},
      {kFontSlotAdvanceScale, &slots::ShaderStyleMetric},
      {kFontSlotReplacement, &slots::FontDataWord16},
      {kFontSlotStyleValue, &slots::FontDataWord20},
      {kFontSlotBeginDraw, &slots::ShaderBeginDraw},
      {kFontSlotEndDraw, &slots::ShaderEndDraw},
  };
  for (const auto& [slot, routine] : table) image.Put32(kGlyphTableFontTable + 4 * slot, routine->guest_address());
}

// The glyph vertex: three floats, the four colour bytes, two 16-bit texel
// coordinates; then the list's end.
void write_declaration(GuestImage& image) {
  struct Element {
    uint16_t offset;
    uint32_t type;
    uint8_t usage;
  };
  const Element elements[] = {{0, 57, 0}, {12, 6, 10}, {16, 25 | 0x200, 5}};
  uint32_t at = kGlyphTableElements;
  for (const Element& e : elements) {
    image.Put32(at, e.offset);  // stream 0
    image.Put32(at + 4, e.type);
    image.Put32(at + 8, uint32_t(e.usage) << 16);
    at += 12;
  }
  image.Put32(at, 0x00FF0000);
  image.Put32(at + 4, 0xFFFFFFFF);
}

// What drawing a text reads from the image: the text objects' routine
// tables, the identity matrix a text's block starts from, the measure's
// scale, the screen the draw state and the 2D projection start from, the
// fonts' wrap width (the screen's) and the colour bytes' scale.
void write_text_drawing(GuestImage& image) {
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> tables[] = {
      {kTextDrawTable, &slots::TextObjectDraw},
      {kTextDrawTable + 4, &slots::TextObjectDestroy},
      {kTextMeasureTable, &slots::TextObjectMeasure},
      {kTextMeasureTable + 4, &slots::TextObjectDestroy},
  };
  for (const auto& [at, routine] : tables) image.Put32(at, routine->guest_address());
  for (uint32_t i = 0; i < 4; ++i) image.PutF32(kTextMatrix + 20 * i, 1.0f);
  image.PutF32(kImageMeasureFactor, 1.0f);
  image.PutF32(kConst62C34, float(kScreenWidth));
  image.PutF32(kConst3BE0, float(kScreenHeight));
  image.PutF32(draw::kImageWrapWidth, float(kScreenWidth));
  image.PutF32(kConst19C4, 255.0f);
  // The colour channels the passes write once they turn depth off: all four.
  image.Put32(scene::kColourWriteMaskWord, 0xF);
}

// The frame's tiles: entry n of the table holds n bands of the screen, each
// a whole number of 32-row steps but the last.
void write_frame_tiles(GuestImage& image) {
  for (uint32_t n = 1; n <= 4; ++n) {
    const uint32_t step = (kScreenHeight / n + 31) & ~31u;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = kImageTileRects + 64 * n + 16 * i;
      image.Put32(at, 0);
      image.Put32(at + 4, std::min(kScreenHeight, step * i));
      image.Put32(at + 8, kScreenWidth);
      image.Put32(at + 12, i + 1 == n ? kScreenHeight : std::min(kScreenHeight, step * (i + 1)));
    }
  }
}

bool write_shader(GuestImage& image, uint32_t at, uint32_t room, const test::ShaderBlobSpec& spec) {
  const auto blob = test::WriteShaderBlob(spec);
  return blob.size() <= room && image.PutBytes(at, blob);
}

// A blob in place of one the player's copy holds at `at`, over bytes no other
// contents took.
bool write_shader_over_nothing(GuestImage& image, uint32_t at, const std::vector<uint8_t>& blob) {
  for (uint32_t i = 0; i < blob.size(); ++i)
    if (rex::Load8(image.base(), at + i) != 0) return false;
  return image.PutBytes(at, blob);
}

}  // namespace

bool WriteUndrawnFontShaders(GuestImage& image) {
  // The builtin drawing's position-only vertex shader and its vertex-colour
  // pixel shader: the same blobs as theirs, so no more shaders translate.
  const auto vertex = test::WriteShaderBlob(test::TransformVertexShader(12, {}));
  const auto pixel = test::WriteShaderBlob(test::VertexColourPixelShader());
  std::vector<std::pair<uint32_t, bool>> shaders = {{kFontVertexShaderCode, true}, {kFontPixelShaderCode, false},
                                                    {kAtlasVertexFunction, true}, {kAtlasPixelFunction, false}};
  for (const MeshShaderPart& part : kMeshShaderParts) shaders.emplace_back(kMeshShaderData + part.offset, part.vertex);
  for (const auto& [at, is_vertex] : shaders) {
    // Each must end before the next thing of the image's data after it.
    uint32_t next = kMeshDeclaration4Elements;
    for (uint32_t other : {kFontPixelShaderCode, kFontVertexElements, kAtlasPixelFunction, kAtlasElements,
                           kMeshDeclaration8Elements})
      if (other > at && other < next) next = other;
    for (const auto& [other, unused] : shaders)
      if (other > at && other < next) next = other;
    const auto& blob = is_vertex ? vertex : pixel;
    if (blob.size() > next - at || !write_shader_over_nothing(image, at, blob)) {
      std::fprintf(stderr, "the shader at 0x%08X does not fit its place in the image\n", at);
      return false;
    }
  }
  return true;
}

bool WriteFonts(GuestImage& image, const std::filesystem::path& out) {
  if (!write_package(out / "font_main.pkg", SyntheticFontKind::kMain) ||
      !write_package(out / "font_small.pkg", SyntheticFontKind::kSmall))
    return false;
  write_routine_table(image);
  write_declaration(image);
  write_text_drawing(image);
  write_frame_tiles(image);
  return write_shader(image, kGlyphTableVertexCode, kVertexCodeRoom,
                      test::GlyphVertexShaderThroughMatrix()) &&
         write_shader(image, kGlyphTablePixelCodeA, kPixelCodeARoom, test::GlyphPixelShader()) &&
         write_shader(image, kGlyphTablePixelCodeB, kPixelCodeBRoom, test::VertexColourPixelShader());
}

}  // namespace tb::synth
