// The render globals block filled at start-up: six fixed orientation
// matrices, the scene's colour and depth textures with a colour view of the
// depth memory, and the shaders compiled from the image's HLSL texts.
#include <string>

#include "core_matrix4/matrix4.h"
#include "core_matrix4/startup_2d.h"
#include "game_pools/pools.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "rex/logging.h"
#include "render_front/frame_words.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::front;

constexpr uint32_t kRuntimeVertexShader = 0x82F0DF04;
// The two rotation angles and the translations of slots 4 and 5.
constexpr uint32_t kImageSlot4Offset = 0x824202D0;
constexpr uint32_t kImageSlot5Offset = 0x824202C4;
// Nine HLSL source pointers: eight pixel shaders, then the vertex shader.
constexpr uint32_t kImageShaderSources = 0x824202A0;
constexpr uint32_t kPixelShaderWords[8] = {0x82F0DF08, 0x82F0DEF4, 0x82F0DEF0, 0x82F0DEF8,
                                           0x82F0DD6C, 0x82F0DD68, 0x82F0DD64, 0x82F0DF00};
constexpr uint32_t kImageEntryPoint = 0x82002ED0;
constexpr uint32_t kImageVertexProfile = 0x82002EE0;
constexpr uint32_t kImagePixelProfile = 0x82002ED8;

constexpr uint32_t kFormatA8R8G8B8 = 0x18280186;
constexpr uint32_t kFormatD24S8 = 0x2D200196;
constexpr uint32_t kDepthColourViewSize = 52;

uint32_t slot(unsigned n) { return kMatrixSlots + 64 * n; }

void rotation(PPCContext& ctx, uint8_t* base, uint32_t out, char axis, float angle) {
  slots::Matrix4RotationAxis.Call(ctx, base, out, static_cast<uint8_t>(axis), angle);
}

void translate_in_place(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t offsets) {
  const auto& o = View<Vec3>(base, offsets);
  slots::Matrix4PreTranslate.Call(ctx, base, m, m, float(o.x), float(o.y), float(o.z));
}

void copy_matrix(uint8_t* base, uint32_t from, uint32_t to) {
  for (unsigned i = 0; i < 16; ++i) Store32(base, to + 4 * i, Load32(base, from + 4 * i));
}

void create_screen_texture(PPCContext& ctx, uint8_t* base, uint32_t width, uint32_t height,
                           uint32_t format, uint32_t out) {
  Store32(base, out,
          CallGuest(ctx, base, slots::D3DDevice_CreateTexture,
                    {width, height, 1, 1, 0, format, 0, 3}));
}

// Calls a routine of a buffer object's table (2 release, 3 its data).
uint32_t buffer_call(PPCContext& ctx, uint8_t* base, uint32_t buffer, unsigned slot_index) {
  const uint32_t table = Load32(base, buffer);
  return CallGuestAddress(ctx, base, Load32(base, table + 4 * slot_index), {buffer});
}

std::string guest_text(const uint8_t* base, uint32_t address, size_t limit) {
  std::string text;
  for (uint32_t a = address; text.size() < limit; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitDefaultMatrices) {
  const float a = ImageFloat(base, kImageHalfPi), b = ImageFloat(base, kConst2EC8);
  slots::Matrix4Identity.Call(ctx, base, slot(0));
  rotation(ctx, base, slot(1), 'z', a);
  rotation(ctx, base, slot(2), 'z', b);
  rotation(ctx, base, slot(3), 'x', a);
  // Slot 3 = slot 1 x slot 3: the z rotation applies first.
  slots::Matrix4MultiplySimd.Call(ctx, base, slot(3), slot(1), slot(3));
  copy_matrix(base, kConst62EB0, slot(4));
  translate_in_place(ctx, base, slot(4), kImageSlot4Offset);
  copy_matrix(base, slot(2), slot(5));
  translate_in_place(ctx, base, slot(5), kImageSlot5Offset);
}

TB_GUEST_FUNCTION(InitShaders) {
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32;
  create_screen_texture(ctx, base, width, height, kFormatA8R8G8B8, kSceneColourTexture);
  create_screen_texture(ctx, base, width, height, kFormatD24S8, kSceneDepthTexture);
  const uint32_t view = slots::GameAlloc.Call(ctx, base, kDepthColourViewSize);
  Store32(base, kDepthColourView, view);
  {
    GuestFrame frame(ctx, 0, 12);
    SetStackArgument(base, ctx, 9, width * 4);
    SetStackArgument(base, ctx, 10, view);
    SetStackArgument(base, ctx, 11, 0);
    SetStackArgument(base, ctx, 12, 0);
    CallGuest(ctx, base, slots::SetTextureHeader,
              {width, height, 1, 0, kFormatA8R8G8B8, 0, 0, 0});
  }
  // The view's memory is the depth texture's, from its page-aligned base.
  const uint32_t depth = Load32(base, kSceneDepthTexture);
  const uint32_t depth_memory = Load32(base, depth + 32) & ~0xFFFu;
  CallGuest(ctx, base, slots::OffsetTextureHeaderBase, {view, depth_memory, 0});
  for (unsigned i = 0; i < 8; ++i)
    slots::CompilePixelShader.Call(ctx, base, Load32(base, kImageShaderSources + 4 * i), kPixelShaderWords[i]);
  slots::CompileVertexShader.Call(ctx, base, Load32(base, kImageShaderSources + 32), kRuntimeVertexShader);
}

namespace tb {
namespace {

// The compile routine of both shader kinds: the text compiled with the
// image's entry point and the kind's profile, the shader made from the code.
void compile_shader(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t out,
                    uint32_t profile, const rex::GuestFunctionSlot& create, const char* kind) {
  uint32_t length = 0;
  while (Load8(base, text + length) != 0) ++length;
  GuestFrame frame(ctx, 8, 10);
  const uint32_t code_word = frame.locals(), error_word = code_word + 4;
  Store32(base, code_word, 0);
  Store32(base, error_word, 0);
  SetStackArgument(base, ctx, 9, error_word);
  SetStackArgument(base, ctx, 10, 0);
  CallGuest(ctx, base, slots::D3DXCompileShader,
            {text, length, 0, 0, kImageEntryPoint, profile, 0, code_word});
  const uint32_t code_buffer = Load32(base, code_word);
  const uint32_t errors = Load32(base, error_word);
  if (code_buffer == 0) {
    // The image's texts always compile; should one not, the handle stays 0
    // rather than the buffer's table being read through a null object.
    const std::string message =
        errors ? guest_text(base, buffer_call(ctx, base, errors, 3), 1024) : std::string();
    rex::GetLogger("core")->error("{} shader did not compile: {}", kind, message);
    Store32(base, out, 0);
  } else {
    const uint32_t code = buffer_call(ctx, base, code_buffer, 3);
    Store32(base, out, CallGuest(ctx, base, create, {code}));
    buffer_call(ctx, base, code_buffer, 2);
  }
  // The error buffer is released too, so a failed compile leaks nothing.
  if (errors != 0) buffer_call(ctx, base, errors, 2);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(CompileVertexShader, uint32_t arg1, uint32_t arg2) {
  compile_shader(ctx, base, arg1, arg2, kImageVertexProfile,
                 slots::D3DDevice_CreateVertexShader, "Vertex");
}

TB_GUEST_SIGNED_FUNCTION(CompilePixelShader, uint32_t arg1, uint32_t arg2) {
  compile_shader(ctx, base, arg1, arg2, kImagePixelProfile,
                 slots::D3DDevice_CreatePixelShader, "Pixel");
}
