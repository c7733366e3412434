// The thin DrawModel entry points, the character passes with their lights,
// and the two front-end setters DrawModel reads.
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "render_front/render_front.h"
#include "tb_pch/guest_calls.h"
#include "render_draw/draw_mode_words.h"
#include "render_models/upper_calls.h"

namespace {

using namespace tb;

// Wraps DrawModel for different callers and draws characters in up to two passes with their own
// lights. The plain wrappers supply a fixed matrix slot and the rigid matrix path. The character
// routine writes the lights into the device's constant shadow, draws the model, then may draw it
// again with the body's part list put in through the override word. That word has to be stored
// before the second draw, because DrawModel reads it when the override flag is set.
constexpr uint32_t kImageLightW = 0x824202DC;
constexpr uint32_t kUnusedLight = 0x82F0E760;  // zero storage nothing writes
constexpr uint32_t kBodyPassToggle = 0x8242023F;
// Each light takes two registers, so seven lights cover registers 8 to 21.
constexpr int kMaxLights = 7;
constexpr uint32_t kFirstLightRegister = 8;
constexpr uint32_t kFlagsFirstPass = 0x50;   // ground shadow
constexpr uint32_t kFlagsSecondPass = 0x48;  // scene override
// Added to the flags of both passes when the character has at least one light.
constexpr uint32_t kLitFlag = 2;

// Device shadow of the vertex shader float constants and their dirty mask.
constexpr uint32_t kDeviceConstantMask = 0;
// Registers are 16 bytes apart, so register 8 starts at 0x800.
constexpr uint32_t kDeviceVertexConstants = 0x780;

// The library's inline constant setter: four words into the shadow, the
// register's group of four marked pending.
void set_vertex_constant(uint8_t* base, uint32_t device, uint32_t reg, const uint32_t (&v)[4]) {
  for (unsigned k = 0; k < 4; ++k) Store32(base, device + kDeviceVertexConstants + 16 * reg + 4 * k, v[k]);
  const uint32_t mask = device + kDeviceConstantMask;
  // Groups of four registers count down from the top bit: registers 8 to 11 are group 2 and set
  // bit 61, register 21 is group 5 and sets bit 58.
  Store64(base, mask, Load64(base, mask) | (uint64_t{1} << (63 - reg / 4)));
}

// Fills just the first n words; with n = 3 the caller has to supply the fourth.
void words_at(const uint8_t* base, uint32_t a, unsigned n, uint32_t (&v)[4]) {
  for (unsigned k = 0; k < n; ++k) v[k] = Load32(base, a + 4 * k);
}

void draw_character_model(PPCContext& ctx, uint8_t* base, uint32_t model, const uint32_t (&a)[5],
                uint32_t flags) {
  // The array follows DrawModel's order: pass, stencil, matrix path, root matrix, node state.
  slots::DrawModel.Call(ctx, base, model, a[0], a[1], a[2], a[3], a[4], flags);
}

// Calls DrawModel with the wrapper's model and fixed matrix arguments;
// arguments 2 and 3 pass through, the wrapper's argument 4 becomes the flags.
void draw_wrapped(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t left, uint32_t pass, uint32_t stencil,
                  uint32_t flags) {
  // Path 0 takes DrawModel's rigid branch, left serves as the root matrix and no node state is
  // given.
  slots::DrawModel.Call(ctx, base, model, pass, stencil, 0u, left, 0u, flags);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawModelWithBuffers, uint32_t model, uint32_t pass, uint32_t stencil, uint32_t flags) {
  draw_wrapped(ctx, base, model, draw::kMatrixSlot5, pass, stencil, flags);
}

TB_GUEST_SIGNED_FUNCTION(DrawModelDefault, uint32_t model, uint32_t pass, uint32_t stencil, uint32_t flags) {
  draw_wrapped(ctx, base, model, draw::kMatrixSlot4, pass, stencil, flags);
}

TB_GUEST_SIGNED_FUNCTION(DrawModelIndirect, uint32_t record, uint32_t pass, uint32_t stencil, uint32_t flags) {
  // Two hops: the record's word at 8 points to an object whose word at 20 is the model.
  const uint32_t model = Load32(base, Load32(base, record + 8) + 20);
  draw_wrapped(ctx, base, model, draw::kMatrixSlot5, pass, stencil, flags);
}

TB_GUEST_SIGNED_FUNCTION(DrawModelInstancePasses, uint32_t record, uint32_t pass, uint32_t stencil, uint32_t path,
                         uint32_t left, uint32_t right) {
  slots::DrawCharacterModelPasses.Call(ctx, base, Load32(base, record + 8), pass, stencil, path, left, right);
}

TB_GUEST_SIGNED_FUNCTION(DrawCharacterModelPasses, uint32_t chr, uint32_t pass, uint32_t stencil, uint32_t path,
                         uint32_t left, uint32_t right) {
  const uint32_t a[5] = {pass, stencil, path, left, right};
  const uint32_t model = Load32(base, chr + 28);
  // Without a model the routine ends before any device constant or technique is changed.
  if (model == 0) return;

  const int32_t count = static_cast<int32_t>(Load32(base, chr + 476));
  const uint32_t device = Load32(base, kRenderDeviceWord);
  uint32_t lit = 0;
  // With no lights the registers keep their old contents and the lit flag stays off.
  if (count > 0) {
    lit = kLitFlag;
    int i = 0;
    for (; i < count && i < kMaxLights; ++i) {
      uint32_t colour[4];
      words_at(base, chr + 564 + 16 * i, 4, colour);
      uint32_t direction[4];
      // Directions are 12 bytes apart from 480, colours 16 apart from 564. Seven directions end
      // exactly at 564, so the cap of seven also keeps the two arrays apart.
      words_at(base, chr + 480 + 12 * i, 3, direction);
      direction[3] = Load32(base, kImageLightW);
      set_vertex_constant(base, device, kFirstLightRegister + 2 * i, colour);
      set_vertex_constant(base, device, kFirstLightRegister + 2 * i + 1, direction);
    }
    uint32_t unused[4];
    words_at(base, kUnusedLight, 4, unused);
    // Clears the unused slots so lights of an earlier draw do not remain: with three lights,
    // registers 8 to 13 are set and 14 to 21 are zeroed.
    for (; i < kMaxLights; ++i) {
      set_vertex_constant(base, device, kFirstLightRegister + 2 * i, unused);
      set_vertex_constant(base, device, kFirstLightRegister + 2 * i + 1, unused);
    }
  }

  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const uint32_t resource = draw::SceneResourceOf(base, header);
  // Both techniques are switched off before the first draw, since a setting made earlier would
  // otherwise still apply.
  slots::SelectShaderTechnique.Call(ctx, base, resource, kTechniqueNameA, uint8_t{0});
  slots::SelectShaderTechnique.Call(ctx, base, resource, kTechniqueNameB, uint8_t{0});
  draw_character_model(ctx, base, model, a, kFlagsFirstPass | lit);

  const int8_t body = static_cast<int8_t>(Load8(base, chr + 6));
  // The index is signed, so bytes from 0x80 up mean no body; that or a cleared toggle leaves just
  // the first pass.
  if (body < 0 || Load8(base, kBodyPassToggle) == 0) return;
  const uint32_t body_header =
      ModelCallsUp().body_model_of.Call(ctx, base, int32_t{body});
  Store32(base, tb::kModelSceneOverride, draw::SceneResourceOf(base, body_header));
  slots::ModelRefreshSelectors.Call(ctx, base, model);

  // The body's two switch elements follow the model's switch node 4.
  const uint32_t node = Load32(base, View<ModelRecord>(base, model).header.at(base).special_nodes.get() + 16);
  if (node != 0) {
    const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, node);
    const uint32_t v = Load32(base, state);
    if (v != 0) {
      const uint32_t x = Load32(base, v + 8);
      const auto sync = [&](uint32_t sub, uint32_t name) {
        // A missing switch node leaves its technique as it stands instead of turning it off.
        if (sub == 0) return;
        const uint32_t sub_state = slots::ModelNodeState.Call(ctx, base, model, sub);
        const uint32_t on = Load32(base, sub_state) != 0 ? 1 : 0;
        slots::SelectShaderTechnique.Call(ctx, base, Load32(base, tb::kModelSceneOverride), name,
                                          static_cast<uint8_t>(on));
      };
      // The order is crossed: the second child drives switch A and the first drives switch B.
      sync(Load32(base, x + 4), kTechniqueSwitchA);
      sync(Load32(base, x + 0), kTechniqueSwitchB);
    }
  }
  draw_character_model(ctx, base, model, a, kFlagsSecondPass | lit);
}

TB_GUEST_SIGNED_FUNCTION(SetModelDrawFlag, uint32_t arg1) {
  // Only the low byte counts, so 0x100 stores and returns 0.
  const uint8_t v = static_cast<uint8_t>(arg1);
  Store8(base, draw::kFrontEndGraphicsMode, v);
  return v;
}

// Sets the list that DrawModel uses in place of the model's own when the override flag is given;
// it stays until the next store.
TB_GUEST_SIGNED_FUNCTION(SetModelDrawParameter, uint32_t arg1) { Store32(base, tb::kModelSceneOverride, arg1); }
