// The model of one placed thing of the world list and, recursively, the
// things attached to it: plain, silhouetted, damage-tinted or bound to the
// scene layer without drawing; then its effect batch and animated quads.
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/draw_switches.h"
#include "render_models/render_models.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"
#include "render_models/upper_calls.h"

namespace {

using namespace tb;

// Takes a thing of the world list through one of five routes, chosen by the bind-only switch, its
// kind byte and its model: bind only, character, special model, plain model or ordinary object.
// Impact marks, animated quads, the attached things and the player's matrix step follow in that
// order. Down the recursion p, n and s pass unchanged, while f can gain a bit. The helpers set
// render states and write shader constants straight into the device's memory, where each write
// needs its dirty bit marked as well.
constexpr uint32_t kBindOnly = 0x82F0CBA0;
constexpr uint32_t kSilhouettes = 0x82420241;
constexpr uint32_t kBindMatrices = 0x82F35420;  // 33 matrices
constexpr uint32_t kDamageTintScale = 0x82426084;
constexpr uint32_t kDamageTintA = 0x82426074;
constexpr uint32_t kDamageTintB = 0x82426064;
constexpr uint64_t kGroupBit61 = uint64_t{1} << 61;

uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

void state(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t value) {
  CallGuest(ctx, base, slot, {device(base), value});
}

void draw_model(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t second, uint32_t stencil, uint32_t flags) {
  slots::DrawModel.Call(ctx, base, m, second, stencil, 1u, 0u, 0u, flags);
}

void set_floats(uint8_t* base, uint32_t at, const float (&v)[4]) {
  for (uint32_t k = 0; k < 4; ++k) StoreF32(base, at + 4 * k, v[k]);
}

// One bit covers a group of constants: the writes at 6144, 6160 and 6176 share bit 61 of the mask
// at offset 8, while the one at 2048 uses the mask at offset 0.
void mark(uint8_t* base, uint32_t mask_offset) {
  const uint32_t m = device(base) + mask_offset;
  Store64(base, m, Load64(base, m) | kGroupBit61);
}

void damage_tint(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t d) {
  const uint32_t dev = device(base);
  const float zero = ImageFloat(base, kConstA80);
  set_floats(base, dev + 2048, {LoadF32(base, x + 68), LoadF32(base, x + 72), zero, zero});
  mark(base, 0);
  const int32_t v = static_cast<int32_t>(Load32(base, kDamageTintScale)) *
                    ModelCallsUp().object_damage_ratio.Call(ctx, base, d);
  // A product of 55 gives t = 200; one above 255 gives 0 instead of a negative shade.
  const int32_t t = v > 255 ? 0 : 255 - v;
  const float c = static_cast<float>(t) * ImageFloat(base, kImageByteToUnit);
  set_floats(base, dev + 6144, {c, c, c, ImageFloat(base, kConstAD8)});
  mark(base, 8);
  float a[4], b[4];
  for (uint32_t k = 0; k < 4; ++k) a[k] = LoadF32(base, kDamageTintA + 4 * k), b[k] = LoadF32(base, kDamageTintB + 4 * k);
  set_floats(base, dev + 6160, a);
  mark(base, 8);
  set_floats(base, dev + 6176, b);
  mark(base, 8);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawPositionModel, uint32_t x, uint32_t p, uint32_t n, uint32_t s, uint32_t f) {
  if ((Load8(base, x + 1) & 0x02) == 0) return;
  const uint32_t d = Load32(base, x + 8);
  const uint32_t m = Load32(base, d + 20);
  const uint32_t data = Load32(base, m + 8);
  const uint32_t second = n != 0 ? 1 : 0;
  const bool player_step = (Load32(base, d + 8) & 0x200) != 0 &&
                           slots::CurrentPlayerWord4504.Call(ctx, base) != 0;
  const uint8_t kind = Load8(base, x);

  // This replaces only the model's own draw: the steps after the chain still run. With n other
  // than 0 nothing is bound.
  if (Load8(base, kBindOnly) != 0) {
    if (n == 0) {
      // The list at 36 needs both the graphics mode and model data behind it; otherwise the one at
      // 44 is taken.
      const uint32_t offset =
          Load8(base, kGraphicsMode) != 0 && slots::ModelHasData.Call(ctx, base, Load32(base, data + 36)) != 0
              ? 36
              : 44;
      const uint32_t list = Load32(base, data + offset);
      // The matrices must be filled before either bind below reads them. Presetting all 33 leaves
      // no entry of the buffer with values from the model before.
      slots::UpdateModelMatrices.Call(ctx, base, x, m, kBindMatrices, static_cast<int32_t>(kNodeMatrixLimit));
      const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
      if (slots::IsSpecialModelData.Call(ctx, base, x, m) != 0 &&
          static_cast<int32_t>(slots::ModelDataWord28.Call(ctx, base, list)) >= 1) {
        CallGuest(ctx, base, slots::BindModelSceneNodes,
                  {list, kBindMatrices, Load32(base, data + 48), kConst62EB0, camera});
      } else {
        slots::BindModelScene.Call(ctx, base, list, kBindMatrices, camera);
      }
    }
  } else if (kind == 2) {
    // Returning here also leaves out the marks, quads and attached things, as the two switch tests
    // further down do.
    if (Load8(base, kCharactersDrawn) == 0) return;
    const uint16_t cflags = Load16(base, d + 152);
    // The bit stays in f, so the attached things inherit it.
    if ((cflags & 0x8) != 0) f |= 1;
    if (Load8(base, kSilhouettes) != 0 && (cflags & 0x4) != 0) {
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 1);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 2);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, 128);
      // Depth writes are off for the box so that it cannot hide the model drawn after it.
      state(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
      const float zero = ImageFloat(base, kConstA80);
      const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
      // The float arguments travel in f1 to f4, outside the CallGuest list. They are set after the
      // camera call, since a callee may change those registers.
      ctx.f1.f64 = zero, ctx.f2.f64 = zero, ctx.f3.f64 = zero, ctx.f4.f64 = zero;
      CallGuest(ctx, base, slots::DrawBoxFaces, {d + 204, 0, 0, 0, 0, Load32(base, m + 12), camera});
      state(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 1);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 1);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 0);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, 0);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, 5);
      draw_model(ctx, base, m, second, 255, f);
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 0);
      // The test is off and the function back at 7, so that later draws do not inherit the
      // silhouette's function 5.
      state(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, 7);
    } else {
      draw_model(ctx, base, m, second, s, f);
    }
  } else if (kind == 4 && Load32(base, data + 4) == kSpecialKindA && data != kSpecialModelA &&
             data != kSpecialModelB) {
    if (Load8(base, kSpecialDrawn) == 0) return;
    slots::DrawModelIndirect.Call(ctx, base, x, second, s, 0u);
    slots::ModelWalkNodes.Call(ctx, base, p, m);
  } else if (Load32(base, data + 4) == kPlainKind) {
    slots::DrawModelDefault.Call(ctx, base, m, second, 255u, 0u);
  } else {
    if (Load8(base, kObjectsDrawn) == 0) return;
    const bool tinted = kind == 1 && slots::ObjectHealthTest.Call(ctx, base, x) != 0;
    // The constants must be in place before the draw that uses them; flag 4 goes along only when
    // they were written.
    if (tinted) damage_tint(ctx, base, x, d);
    draw_model(ctx, base, m, second, s, tinted ? 4 : 0);
    slots::ModelWalkNodes.Call(ctx, base, p, m);
  }

  // The byte has eight bits, so an n past 7 has no mark bit; n = 3 tests 0x08.
  if (n < 8 && (Load8(base, d + 2) & (1u << n)) != 0) ModelCallsUp().draw_impact_marks.Call(ctx, base, x, n);

  if ((Load32(base, p + 8) & 0x1) != 0) {
    const uint32_t table = Load32(base, data + 8);
    const uint8_t object_kind = Load8(base, d + 3);
    const bool mode_zero = (Load32(base, d + 12) & 0x10000) != 0;
    const uint32_t d8 = Load32(base, d + 8);
    if (object_kind == 10 || object_kind == 11) {
      const uint32_t mode = mode_zero ? 0 : (d8 & 0x10000000) != 0 ? 8 : 1;
      slots::RunAnimatedQuadNode.Call(ctx, base, m, Load32(base, table), d + 128, mode);
    }
    if (object_kind == 11) {
      // Bit 0x20000000 counts here but not for the first quad: set alone, it gives that one mode 1
      // and these three mode 8.
      const uint32_t mode = mode_zero ? 0 : (d8 & 0x30000000) == 0 ? 1 : 8;
      // Each quad state takes 116 bytes, so k = 3 starts at d + 476.
      for (uint32_t k = 1; k < 4; ++k)
        slots::RunAnimatedQuadNode.Call(ctx, base, m, Load32(base, table + 4 * k), d + 128 + 116 * k, mode);
    }
  }

  // The link at +40 is read after the recursive draw, and the chain must end in 0.
  for (uint32_t c = Load32(base, x + 36); c != 0; c = Load32(base, c + 40))
    slots::DrawPositionModel.Call(ctx, base, c, p, n, s, f);

  if (n != 0 && player_step)
    ModelCallsUp().player_model_matrix_step.Call(ctx, base, Load32(base, m + 12), int32_t{Load16(base, data + 14)});
}
