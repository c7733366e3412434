// One matrix per model part: presets from part 0, attached parts from their
// own part matrices, then the rest re-centred on the root and framed by the
// optional left and right matrices.
#include <array>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "tb_pch/guest_calls.h"
#include "render_draw/draw_mode_words.h"
#include "render_models/upper_calls.h"

namespace {

using namespace tb;

// Fills a caller's buffer with the 64-byte matrices a model is drawn with, and sets its switchable
// scene elements on the way. UpdateModelMatrices picks the left matrix from the owner and the
// model's joints word, then hands over to ComputeModelNodeMatrices. There the order matters:
// presets first, attached parts over them, framing last for the entries no attachment claimed. The
// graphics mode byte is read once, so that scene resource and attachment list come from the same
// set.
constexpr uint32_t kImageNodeScale = 0x8242029C;
constexpr uint32_t kNoSlotModifier = 77;

// Special models of UpdateModelMatrices.
constexpr uint8_t kOwnerKindHeld = 4;

// The scale goes onto the copy, so the model's own part matrix stays as it was and can serve as
// source again.
void copy_scaled(PPCContext& ctx, uint8_t* base, uint32_t src, uint32_t dst, float s) {
  slots::Matrix4Copy.Call(ctx, base, src, dst);
  slots::Matrix4PreScale.Call(ctx, base, dst, dst, s, s, s);
}

void compute(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t out, int32_t n,
             uint32_t left, uint32_t right) {
  slots::ComputeModelNodeMatrices.Call(ctx, base, model, out, static_cast<int32_t>(n), left, right);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ComputeModelNodeMatrices, uint32_t model, uint32_t out, int32_t n, uint32_t left,
                         uint32_t right) {
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const bool first_set = Load8(base, tb::kGraphicsMode) != 0;
  const uint32_t resource = Load32(base, header + (first_set ? 32 : 40));
  const float s = ImageFloat(base, kImageNodeScale) * LoadF32(base, header + 24);
  const uint32_t parts = View<ModelRecord>(base, model).part_matrices.get();

  // The loop has no cap of its own: out must hold n entries. An unmarked entry from n on keeps its
  // old contents, and the framing loop works on those.
  for (int32_t i = 0; i < n; ++i) copy_scaled(ctx, base, parts, out + 64 * i, s);

  slots::ApplyModelNodeSwitches.Call(ctx, base, model, resource);

  std::array<bool, draw::kMarkedNodeCount> marked{};
  const uint32_t list = Load32(base, header + (first_set ? 52 : 56));
  if (static_cast<int32_t>(Load32(base, header + 48)) > 0 && list != 0) {
    for (int32_t k = 0; k < static_cast<int32_t>(Load32(base, header + 48)); ++k) {
      const int32_t idx = static_cast<int32_t>(Load32(base, list + 4 * k));
      // The buffer holds 33 entries: an index past it would overwrite the
      // words behind the buffer.
      if (idx < 0 || idx >= draw::kMarkedNodeCount) continue;
      const uint32_t m = out + 64 * static_cast<uint32_t>(idx);
      // k numbers the attachment, idx its place in out: k = 2 with idx = 5 copies parts + 128 over
      // the preset at out + 320.
      copy_scaled(ctx, base, parts + 64 * k, m, s);
      // While modifier 77 is active the part keeps just its scaled matrix, without slot or pivot.
      if (ModelCallsUp().is_modifier_active_for_current_player.Call(ctx, base, kNoSlotModifier) == 0) {
        const uint32_t slot_list = Load32(base, View<ModelHeader>(base, header).joints + 16);
        if (slot_list != 0) {
          const int32_t slot = static_cast<int32_t>(Load32(base, slot_list + 4 * k));
          slots::Matrix4MultiplySimd.Call(ctx, base, m, tb::kMatrixSlots + 64 * static_cast<uint32_t>(slot), m);
        }
        const uint32_t transforms = slots::ModelSceneTransforms.Call(ctx, base, resource);
        slots::PivotMatrix.Call(ctx, base, transforms + 52 * static_cast<uint32_t>(idx), m, m);
      }
      // The framing loop passes over marked entries, so an attached part gets neither the root
      // offset nor left and right.
      marked[idx] = true;
    }
  }

  GuestFrame frame(ctx, 16);
  const uint32_t root = frame.locals();
  slots::ModelRootPosition.Call(ctx, base, model, View<ModelHeader>(base, header).first_node.get(), root);
  // The entries already carry the scale s, so the offset is divided by it: with s = 0.5 a root x
  // of 3 gives tx = -6 times the kConstAD8 value. A zero s leaves no finite offset.
  const float f = ImageFloat(base, kConstAD8) / s;
  const float tx = -(LoadF32(base, root + 0) * f);
  const float ty = -(LoadF32(base, root + 4) * f);
  const float tz = -(LoadF32(base, root + 8) * f);
  const auto& h = View<ModelHeader>(base, header);
  for (int32_t j = 0; j < static_cast<int16_t>(h.part_matrix_count.get()) && j < draw::kMarkedNodeCount; ++j) {
    if (marked[j]) continue;
    const uint32_t m = out + 64 * j;
    slots::Matrix4PreTranslate.Call(ctx, base, m, m, tx, ty, tz);
    if (left != 0) slots::Matrix4MultiplySimd.Call(ctx, base, m, left, m);
    if (right != 0) slots::Matrix4MultiplySimd.Call(ctx, base, right, m, m);
  }
}

// The name and node arrays run in parallel, so a null node or one of another kind is skipped
// without shifting k. A model without names has nothing to switch.
TB_GUEST_SIGNED_FUNCTION(ApplyModelNodeSwitches, uint32_t model, uint32_t resource) {
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const uint32_t names = Load32(base, header + 28);
  if (names == 0) return;
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t nodes = h.special_nodes;
  for (int32_t k = 0; k < h.optional_parts; ++k) {
    const uint32_t node = Load32(base, nodes + 4 * k);
    if (node == 0) continue;
    const uint16_t kind = Load16(base, node);
    if (kind != 12 && kind != 18) continue;
    // Kind 12 keeps a 16-bit state, kind 18 a 32-bit one. In this big-endian memory a word of 1
    // read as 16 bits would come out as 0.
    const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, node);
    // Only 0 is off: a negative 16-bit switch state counts as on.
    const bool on = kind == 12 ? Load16(base, state) != 0 : Load32(base, state) != 0;
    slots::SelectShaderTechnique.Call(ctx, base, resource, Load32(base, names + 4 * k),
                                      static_cast<uint8_t>(on ? 1u : 0u));
  }
}

TB_GUEST_SIGNED_FUNCTION(UpdateModelMatrices, uint32_t owner, uint32_t model, uint32_t out, int32_t n) {
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const uint32_t descriptor = View<ModelHeader>(base, header).joints;
  // Models A and B are told apart by header address and go on to the plain-kind test, as other
  // owners do.
  if (Load8(base, owner) == kOwnerKindHeld && descriptor == kSpecialKindA &&
      header != kSpecialModelA && header != kSpecialModelB) {
    compute(ctx, base, model, out, n, draw::kMatrixSlot5, 0);
    return;
  }
  const uint32_t left = descriptor == kPlainKind ? draw::kMatrixSlot4 : 0;
  compute(ctx, base, model, out, n, left, 0);
}
