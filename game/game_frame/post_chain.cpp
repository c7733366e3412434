// The post-processing chains: full-screen passes over the scene copy, each
// but the last followed by a copy of what it drew back into the scene copy.
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "players/modifier_records.h"
#include "render_draw/render_draw.h"
#include "game_frame/frame_steps.h"
#include "game_frame/game_frame.h"
#include "render_device/render_device.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Runs the picture through full-screen shader passes that all read the scene copy, so a pass sees
// the result of the one before only after a copy. The scene chain starts from a scene copy that is
// already filled, while the overlay chain works on what has been drawn since and therefore copies
// first. Both leave their last result in the render target. Shader constants stay set from pass to
// pass, so each must be loaded before the pass that needs it. The step vectors live in guest
// memory, and bits of one shared flag word record which are filled.
uint32_t device(uint8_t* base) { return Load32(base, kRenderDeviceWord); }

// The parameter is the address of the word that holds the shader, not the shader itself, and the
// word is loaded afresh for each pass.
void pass(PPCContext& ctx, uint8_t* base, uint32_t shader_word) {
  slots::DrawTextureFullScreen.Call(ctx, base, Load32(base, shader_word), Load32(base, kSceneCopyTexture), 0u);
}

// The drawn target back into the scene copy; nothing is cleared.
void copy(PPCContext& ctx, uint8_t* base) {
  // The null rectangle and point take the whole target to the texture's origin. With no flags set,
  // the clear colour, depth and stencil go unused.
  SetArguments(ctx, {device(base), 0, 0, Load32(base, kSceneCopyTexture), 0, 0, 0, 0});
  ctx.f1.f64 = ImageFloat(base, kConstA80);
  // Eight arguments fill the integer registers and the float depth counts as the ninth, so these
  // two are numbers 10 and 11 and go on the stack.
  SetStackArgument(base, ctx, 10, 0);   // stencil
  SetStackArgument(base, ctx, 11, 0);  // parameters
  TB_CALL(D3DDevice_Resolve);
}

// The vector is the guest address of four floats, and the final 1 is the number of such registers
// to load.
void set_constant(PPCContext& ctx, uint8_t* base, uint32_t reg, uint32_t vector) {
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShaderConstantF, {device(base), reg, vector, 1});
}

// The overlay texture on sampler 1, wrapping in both directions.
void bind_overlay_texture(PPCContext& ctx, uint8_t* base) {
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kPostOverlayTextures);
  slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(1));
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_AddressU, {device(base), 1, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_AddressV, {device(base), 1, 0});
}

struct ScreenSize {
  float width, height;
};

// The size comes back through guest memory, width at locals and height four bytes on. Both callers
// pass the 16-byte local area of RunScenePostChain, which leaves room for the two words.
ScreenSize screen_size(PPCContext& ctx, uint8_t* base, uint32_t locals) {
  slots::GetScreenSize.Call(ctx, base, locals, locals + 4);
  struct Size {
    be<int32_t> width, height;
  };
  const auto& size = View<Size>(base, locals);
  return {static_cast<float>(size.width.get()), static_cast<float>(size.height.get())};
}

// Divides in double and rounds once to float. With a numerator of one, a width of 1280 gives
// 0.00078125, the width of one pixel in texture coordinates.
float reciprocal(const uint8_t* base, float size) {
  return static_cast<float>(double(ImageFloat(base, kConstAD8)) / double(size));
}

// The step vectors are filled once, the first time a chain needs them; the
// first word of the second vector of each pair is left as it is.
bool take_flag(uint8_t* base, uint32_t bit) {
  // Answers true once per bit and marks the bit at the same time, so the caller must fill the
  // vector straight away. From a word of 0, bit 1 gives true and leaves 1, bit 2 gives true and
  // leaves 3, and bit 1 then gives false. The inverse sizes stored on that first run serve later
  // frames too.
  const uint32_t flags = Load32(base, kPostVectorFlags);
  if (flags & bit) return false;
  Store32(base, kPostVectorFlags, flags | bit);
  return true;
}

void fill_first_step(uint8_t* base, uint32_t vector, float inverse_width, float z, float w) {
  auto& v = View<Vec4>(base, vector);
  // The inverse width goes in x here, while the second vector of a pair carries the inverse height
  // in y, so each pair covers both directions of the picture.
  v.x = inverse_width;
  v.y = ImageFloat(base, kConstA80);
  v.z = z;
  v.w = w;
}

void fill_second_step(uint8_t* base, uint32_t vector, float inverse_height) {
  auto& v = View<Vec4>(base, vector);
  v.y = inverse_height;
  v.z = ImageFloat(base, kImageTwo);
  v.w = ImageFloat(base, kConstAD8);
}

// Makes four passes with a copy between each two: the tint, a step by width, a step by height and
// the composite. Both step passes use the same shader, and only the vector in c3 tells them apart.
void tint_chain(PPCContext& ctx, uint8_t* base, uint32_t locals) {
  const ScreenSize size = screen_size(ctx, base, locals);
  set_constant(ctx, base, 0, kImageTintVector);
  bind_overlay_texture(ctx, base);
  pass(ctx, base, kPostTintShader);
  copy(ctx, base);
  set_constant(ctx, base, 4, kImageTintSecondVector);
  if (take_flag(base, 1)) {
    const float zero = ImageFloat(base, kConstA80);
    fill_first_step(base, kStepVectorA1, reciprocal(base, size.width), zero, zero);
  }
  set_constant(ctx, base, 3, kStepVectorA1);
  pass(ctx, base, kPostStepShaderA);
  copy(ctx, base);
  if (take_flag(base, 2)) fill_second_step(base, kStepVectorA2, reciprocal(base, size.height));
  set_constant(ctx, base, 3, kStepVectorA2);
  pass(ctx, base, kPostStepShaderA);
  copy(ctx, base);
  // c0 still holds the tint vector from the first pass, so it has to be replaced before the
  // composite pass.
  set_constant(ctx, base, 0, kImageTintCompositeVector);
  pass(ctx, base, kPostCompositeShader);
}

// Leaves c0, c4 and sampler 1 as earlier passes set them.
void step_chain(PPCContext& ctx, uint8_t* base, uint32_t locals) {
  const ScreenSize size = screen_size(ctx, base, locals);
  // Bits 4 and 8 are apart from the tint chain's 1 and 2, so each chain fills its own pair of
  // vectors whichever runs first. The first vector also differs in z and w, which the tint chain
  // sets to its zero constant.
  if (take_flag(base, 4))
    fill_first_step(base, kStepVectorB1, reciprocal(base, size.width), ImageFloat(base, kImageTwo),
                    ImageFloat(base, kConstAD8));
  set_constant(ctx, base, 3, kStepVectorB1);
  pass(ctx, base, kPostStepShaderB);
  copy(ctx, base);
  if (take_flag(base, 8)) fill_second_step(base, kStepVectorB2, reciprocal(base, size.height));
  set_constant(ctx, base, 3, kStepVectorB2);
  pass(ctx, base, kPostStepShaderB);
}

void set_vector(uint8_t* base, uint32_t at, float x, float y, float z, float w) {
  auto& v = View<Vec4>(base, at);
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
}

}  // namespace

namespace tb {

void RunScenePostChain(PPCContext& ctx, uint8_t* base) {
  // Besides the 16 local bytes, the frame has to cover the stack arguments 10 and 11 that copy
  // stores.
  GuestFrame frame(ctx, 16, kLastArgumentPosition);
  const uint32_t locals = frame.locals();
  TB_CALL(PostFxHookPoint);
  // A nonzero result from the hook point ends the chain before any pass, so nothing is drawn here.
  if (ctx.r3.u32 != 0) return;
  // With both modifiers active, only the tint chain runs.
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kTintModifier) != 0)
    tint_chain(ctx, base, locals);
  else if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kStepModifier) != 0)
    step_chain(ctx, base, locals);
  else {
    set_constant(ctx, base, 0, kImagePlainCompositeVector);
    pass(ctx, base, kPostCompositeShader);
  }
}

void RunOverlayPostChain(PPCContext& ctx, uint8_t* base, float level) {
  GuestFrame frame(ctx, 16, kLastArgumentPosition);
  const uint32_t vector = frame.locals();
  const float zero = ImageFloat(base, kConstA80);
  const float text_scale = ImageFloat(base, kConstB88);
  const float strength = level * ImageFloat(base, kConst3838);

  // Switched on for all passes of this chain and off again at its end, so a return added in
  // between would leave it on for later drawing.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, {device(base), 1});
  bind_overlay_texture(ctx, base);
  copy(ctx, base);
  // One local vector serves all three passes. Each rewrite takes effect only through the
  // set_constant after it, and strength moves from z in the first pass to w in the second.
  set_vector(base, vector, text_scale, text_scale, strength, zero);
  set_constant(ctx, base, 0, vector);
  pass(ctx, base, kPostTintShader);
  copy(ctx, base);
  set_vector(base, vector, text_scale, text_scale, zero, strength);
  set_constant(ctx, base, 0, vector);
  pass(ctx, base, kPostTintShader);
  copy(ctx, base);
  const double g = ImageFloat(base, kImageOverlayColourScale);
  // The three colour parts are neighbouring doubles read from the highest address down. They are
  // scaled in double and rounded once, and only the fourth part depends on level, so the colour
  // stays the same while the overlay fades.
  set_vector(base, vector, static_cast<float>(ImageDouble(base, kImageOverlayColour) * g),
             static_cast<float>(ImageDouble(base, kImageOverlayColour - 8) * g),
             static_cast<float>(ImageDouble(base, kImageOverlayColour - 16) * g),
             ImageFloat(base, kImageOverlayAlphaScale) * level);
  set_constant(ctx, base, 0, vector);
  pass(ctx, base, kPostCompositeShader);
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_HalfPixelOffset, {device(base), 0});
}

}  // namespace tb
