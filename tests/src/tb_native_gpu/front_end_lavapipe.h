#pragma once
// The native renderer on the installed Vulkan driver for front-end frames:
// the text chain's glyph shaders, the immediate batch's box and sprite
// shaders placed where the game's tables point, a translation pool with the
// compiler library, and the scene written as a PNG.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "consolelib/d3d/device_record.h"
#include "game_main/game_main.h"
#include "image_constants.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "support/compiler_library.h"
#include "support/glyph_shaders.h"
#include "support/scratch_folder.h"
#include "support/shader_blob_writer.h"
#include "support/text_chain_fixture.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/pool.h"
#include "text_engine/font_kinds.h"

namespace tb::test {
namespace {

using namespace tb::test::cf;

// Outside the image, clear of the fixture's records.
constexpr uint32_t kVertexShader = 0x44000000, kPixelShader = 0x44010000, kDeclaration = 0x44020000;
constexpr uint32_t kBoxVertexShader = 0x44030000, kBoxPixelShader = 0x44040000, kBoxDeclaration = 0x44050000;
constexpr uint32_t kSpriteVertexShader = 0x44060000, kSpritePixelShader = 0x44070000, kSpriteDeclaration = 0x44080000;
constexpr uint32_t kWidth = 1280, kHeight = 720;
// The clear: a light grey, so the black rows show.
constexpr float kClear[4] = {0.85f, 0.85f, 0.85f, 1.0f};

inline ShaderBlobSpec glyph_vertex_shader() { return GlyphVertexShader(kWidth, kHeight); }
inline ShaderBlobSpec glyph_pixel_shader() { return GlyphPixelShader(); }

// The immediate batch's constant-colour pair (built-in vertex shader 0,
// pixel shader 1): 12-byte positions in pixels, oC0 = c0.
inline ShaderBlobSpec box_vertex_shader() {
  ShaderBlobSpec vs = glyph_vertex_shader();
  vs.vertex_elements = {VertexElement(1, 0, 0)};
  vs.outputs = {VertexOutput(5, 0)};
  Alu position;
  position.vector_opcode = 11, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = 0;
  position.reg[1] = 100, position.is_register[1] = false;
  position.reg[2] = 101, position.is_register[2] = false;
  Alu copy;
  copy.vector_opcode = 2, copy.exported = true, copy.vector_dest = 0, copy.vector_mask = 0xF;
  vs.microcode = {Pair(Exec(2, 1, 3, 0x1), Op(0)), VertexFetch(0, Selectors(0, 1, 2, 5)), position.Encode(),
                  copy.Encode()};
  return vs;
}
inline ShaderBlobSpec box_pixel_shader() {
  ShaderBlobSpec ps;
  ps.constants = {{"BoxColour", 2, 0, 1}};
  ps.interpolators = {Interpolator(5, 0, 0)};
  Alu out;
  out.vector_opcode = 2, out.exported = true, out.vector_mask = 0xF;
  out.reg[0] = out.reg[1] = 0, out.is_register[0] = out.is_register[1] = false;
  ps.microcode = {Pair(Exec(2, 1, 1), Op(0)), out.Encode()};
  return ps;
}

// The textured batch's pair (built-in vertex shader 6, pixel shader 3): the
// glyph's vertex shader over 24-byte vertices (texel coordinates as two
// floats), oC0 = colour * texture(Sprite, coordinate).
class FrontEndLavapipeBench : public TextChainFixture {
 protected:
  void SetUp() override {
    TextChainFixture::SetUp();
    saved_host_ = native::Host();
    saved_translation_ = native::Translation();
    saved_msaa_ = native::cfg::msaa;
    native::State().Reset();
    auto& h = native::Host();
    h.renderer_active = [] { return true; };
    h.game_window = [this] { return reinterpret_cast<rex::ui::Window*>(this); };
    h.sdl_window = [] { return nullptr; };
    h.presenter = [] { return nullptr; };
    h.render_scale = [] { return 1.0; };
    h.save_settings = [] {};
    h.restart_self = [](std::vector<std::string>) {};
    h.fix_texture = {};
    h.create_vulkan = [this] { return rex::render::CreateVulkanInterface(vulkan_options()); };
    native_shaders::set_spirv_output(true);
    pool_ = std::make_unique<native_shaders::TranslationPool>(native_shaders::TranslationPool::Options{
        folder_.path(), 1, [] { return native_shaders::Compiler(NewLibraryCompiler()); }, nullptr});
    auto& t = native::Translation();
    t.pool_submit = [this](uint64_t key, std::vector<uint8_t> blob) { pool_->Submit(key, std::move(blob)); };
    t.pool_wait_for = [this](uint64_t key) { return pool_->WaitFor(key); };
    t.cache_folder = [this] { return folder_.path(); };
    t.output_extension = [] { return std::string("final.spv"); };
    t.set_spirv_output = [](bool) {};
    t.translate_enabled = [] { return true; };
  }
  void TearDown() override {
    native::State().Reset();
    pool_.reset();
    native_shaders::set_spirv_output(false);
    native::Host() = saved_host_;
    native::Translation() = saved_translation_;
    native::cfg::msaa = saved_msaa_;
    TextChainFixture::TearDown();
  }
  rex::render::VulkanOptions vulkan_options() {
    rex::render::VulkanOptions o;
    o.validation = true;
    o.surfaces = false;
    o.on_validation_message = [this](const std::string& m) { vulkan_messages_.push_back(m); };
    return o;
  }
  bool UseVulkan() {
    auto probe = rex::render::CreateVulkanInterface(vulkan_options());
    return probe && probe->CreateDevice("");
  }

  // The shader objects as the game's hold them: the container at +872
  // (vertex) or +40 (pixel), the microcode after its header.
  void PlaceShader(uint32_t object, const ShaderBlobSpec& spec) {
    const auto blob = WriteShaderBlob(spec);
    const uint32_t container = object + (spec.vertex ? 872 : 40);
    for (size_t i = 0; i < blob.size(); ++i) WriteU8(container + uint32_t(i), blob[i]);
    WriteU32(object + (spec.vertex ? 32 : 24), 0);
  }
  // The glyph vertex: three floats, the four colour bytes, two 16-bit texel
  // coordinates (`coordinate_format`; the sprite's are two floats).
  void PlaceDeclaration(uint32_t declaration = kDeclaration, uint32_t coordinate_format = 25 | 0x200) {
    WriteU32(declaration + 24, 3);
    WriteU16(declaration + 52, 0);
    WriteU16(declaration + 54, 0);
    WriteU32(declaration + 56, 57);
    WriteU8(declaration + 61, 0);
    WriteU16(declaration + 64, 0);
    WriteU16(declaration + 66, 12);
    WriteU32(declaration + 68, 6);
    WriteU8(declaration + 73, 10);
    WriteU16(declaration + 76, 0);
    WriteU16(declaration + 78, 16);
    WriteU32(declaration + 80, coordinate_format);
    WriteU8(declaration + 85, 5);
  }

  // The built-in table's entries as a first use leaves them: vertex shader 0
  // with its declaration (one position of three floats), pixel shader 1.
  void PlaceBoxShaders() {
    PlaceShader(kBoxVertexShader, box_vertex_shader());
    PlaceShader(kBoxPixelShader, box_pixel_shader());
    WriteU32(kBoxDeclaration + 24, 1);
    WriteU16(kBoxDeclaration + 52, 0);
    WriteU16(kBoxDeclaration + 54, 0);
    WriteU32(kBoxDeclaration + 56, 57);
    WriteU8(kBoxDeclaration + 61, 0);
    WriteU32(kBuiltinVertexShaders + 8, kBoxVertexShader);
    WriteU32(kBuiltinVertexShaders + 12, kBoxDeclaration);
    WriteU32(kBuiltinPixelShaders + 8 + 4, kBoxPixelShader);
    PlaceShader(kSpriteVertexShader, glyph_vertex_shader());
    PlaceShader(kSpritePixelShader, TexturedPixelShader("Sprite"));
    PlaceDeclaration(kSpriteDeclaration, 37);
    WriteU32(kBuiltinVertexShaders + 16 * 6 + 8, kSpriteVertexShader);
    WriteU32(kBuiltinVertexShaders + 16 * 6 + 12, kSpriteDeclaration);
    WriteU32(kBuiltinPixelShaders + 8 * 3 + 4, kSpritePixelShader);
  }

  // What the text chain draws with: the glyph table's shaders and
  // declaration, the built-in box and sprite shaders, every colour channel
  // written, colour bytes as the channels times 255.
  void PlaceTextChainShaders() {
    PlaceShader(kVertexShader, glyph_vertex_shader());
    PlaceShader(kPixelShader, glyph_pixel_shader());
    PlaceDeclaration();
    WriteU32(kGlyphTableVertexShader, kVertexShader);
    WriteU32(kGlyphTablePixelShaderA, kPixelShader);
    WriteU32(kGlyphTableDeclaration, kDeclaration);
    PlaceBoxShaders();
    WriteU32(device() + d3d::kColourWriteMask, 0xF);
    WriteF32(kConst19C4, 255.0f);
  }

  // Writes the scene (BGRA texels) as an RGBA PNG; false when libpng fails.
  static bool WritePng(const std::filesystem::path& file, const std::vector<uint32_t>& scene) {
    std::vector<uint32_t> rgba(scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
      const uint32_t p = scene[i];
      rgba[i] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | (p & 0xFF000000u);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  }

  ScratchFolder folder_;
  std::unique_ptr<native_shaders::TranslationPool> pool_;
  std::vector<std::string> vulkan_messages_;

 private:
  native::NativeHost saved_host_;
  native::ShaderTranslation saved_translation_;
  int32_t saved_msaa_ = 4;
};

}  // namespace
}  // namespace tb::test
