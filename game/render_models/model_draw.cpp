// Model drawing: node matrices, the choice of part list, and the opaque and
// translucent passes handed to the scene drawer.
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "render_models/port_hooks.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Draws a model instance by computing its node matrices into one shared buffer, choosing a part
// list and sending that list through the scene drawer, opaque parts first and translucent parts
// second. DrawModel decides which matrices serve as palette and base, and DrawModelParts loads
// them into the draw context for a single pass. The matrix buffer is overwritten by each DrawModel
// call, so its contents belong to the current draw only. State that flags change in the draw
// context is put back to fixed defaults at the end of a pass.
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kNodeSpriteKind = 13;
// The axis cross's flag byte, the one argument past the registers.
constexpr unsigned kMarkerFlagPosition = 9;

void copy_matrix(uint8_t* base, uint32_t from, uint32_t to) {
  for (uint32_t i = 0; i < kMatrixBytes; i += 4) Store32(base, to + i, Load32(base, from + i));
}

// Opaque red axis crosses at the instance block's node positions.
void draw_node_markers(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t block) {
  const float red = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);
  const int32_t nodes = ReadRecord<ModelData>(base, model).node_count;
  for (int32_t i = 0; i < nodes; ++i) {
    // The position is the matrix's last row, 48 bytes in: node 2's matrix starts at 128 and its
    // position at 176.
    const uint32_t centre = block + kMatrixBytes * static_cast<uint32_t>(i) + 48;
    // The argument registers are volatile in the PowerPC calling convention, so all eight are
    // loaded again for each cross.
    ctx.f1.f64 = red;
    ctx.f2.f64 = zero;
    ctx.f3.f64 = zero;
    ctx.f4.f64 = red;
    ctx.f5.f64 = LoadF32(base, centre);
    ctx.f6.f64 = LoadF32(base, centre + 4);
    ctx.f7.f64 = LoadF32(base, centre + 8);
    ctx.f8.f64 = ImageFloat(base, kConstB88);
    SetStackArgument(base, ctx, kMarkerFlagPosition, 0);
    TB_CALL(DrawAxisCross);
  }
}

void draw_pass(PPCContext& ctx, uint8_t* base, std::initializer_list<uint32_t> args) {
  CallGuest(ctx, base, slots::DrawModelParts, args);
}

}  // namespace

// The pass and matrix-path arguments are their registers' low bytes, the
// stencil reference the signed word.
TB_GUEST_SIGNED_FUNCTION(DrawModel, uint32_t instance, uint32_t pass_word, uint32_t stencil_word,
                         uint32_t path_word, uint32_t root_matrix, uint32_t node_state, uint32_t flags) {
  const bool second_set = (pass_word & 0xFF) != 0;
  const int32_t stencil_ref = static_cast<int32_t>(stencil_word);
  const bool palette_mode = (path_word & 0xFF) != 0;

  // The first 16 bytes hold the instance word, the rest a private copy of the base matrix.
  GuestFrame frame(ctx, 16 + kMatrixBytes, kMarkerFlagPosition);
  const uint32_t instance_word = frame.locals();
  const uint32_t local_base = instance_word + 16;
  Store32(base, instance_word, instance);
  // The routine takes the address of a word holding the instance, not the instance itself.
  CallGuest(ctx, base, slots::RecordDrawnInstance, {instance_word});

  const uint32_t model = View<ModelInstance>(base, instance).model_data;
  const auto data = ReadRecord<ModelData>(base, model);
  uint32_t parts = Load8(base, kGraphicsMode) != 0 ? data.primary_parts : data.alternative_parts;
  // The override replaces either choice with the list that SetModelDrawParameter or the character
  // passes stored beforehand.
  if (flags & kDrawFlagOverrideParts) parts = Load32(base, kModelSceneOverride);

  // 255 and above leave the device's reference alone. The test is signed, so a word of 0xFFFFFFFF
  // is -1 and does get set.
  if (stencil_ref < 255)
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilRef,
              {Load32(base, kRenderDeviceWord), static_cast<uint32_t>(stencil_ref)});

  slots::ComputeModelNodeMatrices.Call(ctx, base, instance, kNodeMatrixBuffer, static_cast<int32_t>(kNodeMatrixLimit),
                                       root_matrix,
                                       node_state);

  // A list without transforms keeps palette 0 and is placed by the buffer's first matrix alone.
  uint32_t palette = 0;
  uint32_t base_matrix = kNodeMatrixBuffer;
  if (static_cast<int32_t>(slots::ModelSceneTransformCount.Call(ctx, base, parts)) >= 1) {
    palette = kNodeMatrixBuffer;
    if (!palette_mode) {
      // Rigid path: the first node matrix places the whole model and every palette entry becomes
      // identity. The copy must come before the loop, which overwrites that first matrix.
      copy_matrix(base, kNodeMatrixBuffer, local_base);
      for (uint32_t i = 0; i < kNodeMatrixLimit; ++i)
        slots::Matrix4Identity.Call(ctx, base, kNodeMatrixBuffer + kMatrixBytes * i);
      base_matrix = local_base;
    } else if (Load8(base, kNodeMarkerDisplay) == 0) {
      // Here the node matrices in the palette do the placing, so the base is a constant matrix
      // from the image.
      base_matrix = kConst62EB0;
    } else {
      // The marker display replaces the model: crosses are drawn and no part list is submitted.
      draw_node_markers(ctx, base, model, View<ModelInstance>(base, instance).block);
      return;
    }
  }

  const uint32_t projection = slots::CurrentPlayerWord4496.Call(ctx, base);
  const uint32_t opaque = second_set ? kPassOpaqueSecond : kPassOpaqueFirst;
  const uint32_t translucent = second_set ? kPassTranslucentSecond : kPassTranslucentFirst;
  // Opaque parts go first so that the translucent ones blend over them.
  draw_pass(ctx, base, {parts, palette, base_matrix, projection, opaque, flags});
  if (Load8(base, kTranslucentPasses) != 0) {
    slots::ApplyModelRenderStatesA.Call(ctx, base);
    draw_pass(ctx, base, {parts, palette, base_matrix, projection, translucent, flags});
    slots::ApplyModelRenderStatesB.Call(ctx, base);
  }

  // Needs a palette, so a list without transforms gets no sprite even with the flag set.
  if ((flags & kDrawFlagNodeSprite) && palette != 0) {
    // The sprite draws at the node the query found, which it takes beside the instance.
    const uint32_t node = slots::ModelFirstNodeOfKind.Call(ctx, base, instance, kNodeSpriteKind);
    if (node != 0) slots::DrawModelGroundShadow.Call(ctx, base, instance, node);
  }
}

// Submits one part list for one pass. It leaves early, before the draw context is changed, when
// the hook's low byte is nonzero or the list has no scene root.
TB_GUEST_FUNCTION(DrawModelParts) {
  // The arguments arrive in volatile registers, so they are all saved before the first call can
  // overwrite them.
  const uint32_t parts = ctx.r3.u32;
  const uint32_t palette = ctx.r4.u32;
  const uint32_t base_matrix = ctx.r5.u32;
  const uint32_t projection = ctx.r6.u32;
  const uint32_t pass = ctx.r7.u32 & 0xFFFF;
  const uint32_t flags = ctx.r8.u32;

  GuestFrame frame(ctx, 16);
  const uint32_t parts_word = frame.locals();
  Store32(base, parts_word, parts);
  if (CallGuest(ctx, base, slots::tb_model_draw_fixes, {parts_word}) & 0xFF) return;
  const auto list = ReadRecord<ModelPartList>(base, parts);
  const uint32_t root = list.scene_root;
  if (root == 0) return;

  // The context's address comes back in the word after the parts word.
  slots::GetDrawContext.Call(ctx, base, parts_word + 4);
  const uint32_t scene = Load32(base, parts_word + 4);
  auto& context = View<scene::DrawContext>(base, scene);
  copy_matrix(base, base_matrix, scene + kSceneBaseMatrixOffset);
  copy_matrix(base, projection, scene + kSceneProjectionOffset);
  if (flags & kDrawFlagDrawMode) context.draw_variant = kSceneDrawModeNormal + 1;
  if (!(flags & kDrawFlagKeepColour)) {
    const uint32_t device = Load32(base, kRenderDeviceWord);
    for (uint32_t i = 0; i < 16; i += 4)
      Store32(base, device + kDeviceColourOffset + i, Load32(base, kModelDrawColour + i));
    // The colour was written to the device's shadow copy only; the dirty bit is what marks it to
    // be sent on. The other pending bits must be kept.
    Store64(base, device + kDeviceDirtyMaskOffset,
            Load64(base, device + kDeviceDirtyMaskOffset) | kDeviceColourDirty);
  }
  // The first flag wins when both are set. The second also overrides the draw variant chosen
  // above.
  if (flags & kDrawFlagCullOne) {
    context.pass_index = 1;
  } else if (flags & kDrawFlagCullTwo) {
    context.pass_index = 2;
    context.draw_variant = 0;
  }
  const uint32_t scene_data = ReadRecord<ModelPartList>(base, parts).scene_data;
  // The palette address is written into the scene data itself and stays there after the draw; a
  // zero palette leaves the stored one as it was.
  if (palette != 0) {
    auto scene = ReadRecord<ModelSceneData>(base, scene_data);
    scene.palette = palette;
    WriteRecord(base, scene_data, scene);
  }

  slots::SetZFuncOne.Call(ctx, base);
  CallGuest(ctx, base, slots::tb_door_draw_begin, {parts_word});
  slots::DrawModelPartThroughScene.Call(ctx, base, root, pass, scene_data);
  CallGuest(ctx, base, slots::RestoreGlassBlock, {});
  slots::SharedEmptyRoutine.Call(ctx, base);

  // These are fixed defaults, not the values found on entry, so a caller's own settings do not
  // survive a draw with these flags.
  if (flags & (kDrawFlagDrawMode | kDrawFlagCullTwo)) context.draw_variant = kSceneDrawModeNormal;
  if (flags & (kDrawFlagCullOne | kDrawFlagCullTwo)) context.pass_index = 0;
}
