// Drawing a character with what it carries, the overlay alpha its draw
// sets, and the test of a player's shot against a character.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/own_drawing.h"
#include "characters/character_drawing.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"
#include "render_models/upper_calls.h"
#include "characters/hit_zones.h"
#include "active_objects/upper_calls.h"
#include "active_objects/shot_hit_list.h"

using namespace tb;

namespace {

// Draws a character with its worn and held objects, and tests a shot's ray against those same
// pieces. DrawCharacterModel takes one of two routes, chosen by a byte in memory: it binds
// matrices for the scene layer, or it sets the tint and issues the draws itself. CharacterShotTest
// first rejects characters that cannot matter, then ray tests the body, the worn object and both
// hands, and adds the nearest hit to the shot's list. Node matrices go into fixed guest buffers,
// so their contents hold until the next model is computed into the same buffer.
constexpr uint32_t kOverlayAlphaWord = 0x82C8681C;  // g_ModelOverlayAlpha
constexpr uint32_t kModelDisplayWord = 0x82C86690;  // g_ModelDisplayFlag
constexpr uint32_t kDrawPathByte = 0x82F0CB9B;     // 0: own drawing, else the scene layer
constexpr uint32_t kBodyMatrices = 0x83061B40;
constexpr uint32_t kWornMatrices = 0x83061300;
constexpr uint32_t kShotMatrices = 0x83062380;
// Each buffer holds exactly this many 64-byte matrices: 33 * 64 = 2112 = 0x840, the distance from
// the worn buffer to the body buffer and from there to the shot buffer. A larger count would run
// into the neighbour.
constexpr uint32_t kMatrixCount = 33;
constexpr uint32_t kTintFloats = 0x17F0;     // in the render state block
constexpr uint64_t kTintDirty = 0x4000000000000000ull;
constexpr uint32_t kNoOverlayFlag = 0x2000;  // flag of +20
constexpr uint32_t kOverlayAlpha = 80;
constexpr uint32_t kHideWornModifier = 77;
constexpr uint8_t kOwnDrawn = 255;
constexpr uint8_t kOnScreenBit = 0x02;
constexpr uint32_t kNoHitDistance = kConst6F34;  // float
constexpr int32_t kZoneWorn = 110, kZoneHeld = 100, kZoneBody = 15;
constexpr uint32_t kNearMissFlag = 0x00000004;
constexpr int8_t kActionDying = 5;

// What a ray test of a model's parts reports.
struct ModelHitResult {
  ShotSurfaceRecord surface;  // point, normal, material words
  be<uint32_t> word32;
  be<uint32_t> part;  // +36
  be<uint32_t> word40, word44;
};
// CharacterShotTest passes raw addresses such as hit + 12 and hit + 36 into this record and clears
// it as 48 bytes, so the offsets must not move.
static_assert(offsetof(ModelHitResult, part) == 36 && sizeof(ModelHitResult) == 48);

// Follows position to owner to model without checks. Callers first make sure that the position is
// nonzero.
uint32_t object_model(const uint8_t* base, uint32_t position) {
  return View<ObjectRecord>(base, View<PositionRecord>(base, position).owner).model;
}

// Prefers instance_b, but falls back to instance_d when the graphics mode byte is 0 or instance_b
// has no data.
uint32_t instance_of(PPCContext& ctx, uint8_t* base, uint32_t header) {
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t first = h.instance_b;
  if (Load8(base, kGraphicsMode) != 0 && slots::ModelHasData.Call(ctx, base, first) != 0) return first;
  return h.instance_d;
}

// Accepts 0, as for an empty hand: the flags are read after the zero test has passed.
bool on_screen(const uint8_t* base, uint32_t position) {
  auto& p = View<PositionRecord>(base, position);
  return position != 0 && (p.flags & kOnScreenBit) != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetModelOverlayAlpha, uint32_t arg1) { Store32(base, kOverlayAlphaWord, arg1); }
TB_GUEST_FUNCTION(ModelOverlayAlpha) { ctx.r3.u64 = Load32(base, kOverlayAlphaWord); }
TB_GUEST_SIGNED_FUNCTION(SetModelDisplayFlag) { Store32(base, kModelDisplayWord, 1); }

// Any nonzero pass counts as the second one, so q is 0 or 1 and the draw parameters carry 1 or 2.
TB_GUEST_SIGNED_FUNCTION(DrawCharacterModel, uint32_t p, uint32_t pass) {
  const uint32_t q = pass != 0 ? 1 : 0;
  auto& pr = View<PositionRecord>(base, p);
  const uint32_t cr = pr.owner;
  auto& ch = View<CharacterRecord>(base, cr);
  const uint32_t m = ch.model, bh = ch.model.at(base).header;
  GuestFrame frame(ctx, 48);
  const uint32_t dc = frame.locals();
  auto& params = View<ObjectDrawParams>(base, dc);
  params = {};
  params.shown = 1;
  params.pass = q == 0 ? 1 : 2;
  // Set before the early returns below, so the shared alpha word changes even for a character that
  // is then not drawn.
  slots::SetModelOverlayAlpha.Call(ctx, base, (ch.flags20 & kNoOverlayFlag) ? 0 : kOverlayAlpha);

  if (Load8(base, kDrawPathByte) != 0) {
    // The scene route does its work in the first pass, so a character drawn in two passes is bound
    // once.
    if (q != 0) return;
    const auto& body_header = View<ModelHeader>(base, bh);
    const uint32_t body = Load8(base, kGraphicsMode) != 0 ? body_header.instance_b : body_header.instance_d;
    slots::ComputeModelNodeMatrices.Call(ctx, base, m, kBodyMatrices, static_cast<int32_t>(kMatrixCount), 0u, 0u);
    CallGuest(ctx, base, slots::BindModelSceneNodes,
              {body, kBodyMatrices, body_header.extra_part_count, kConst62EB0,
               slots::CurrentPlayerWord4496.Call(ctx, base)});
    // The worn object has a matrix buffer of its own, because the body's buffer address has just
    // been handed to the scene.
    const uint32_t w = ch.attached;
    if (w == 0) return;
    const uint32_t r = object_model(base, w);
    const uint32_t instance = instance_of(ctx, base, View<ModelRecord>(base, r).header);
    slots::UpdateModelMatrices.Call(ctx, base, w, r, kWornMatrices, static_cast<int32_t>(kMatrixCount));
    slots::BindModelScene.Call(ctx, base, instance, kWornMatrices,
                               slots::CurrentPlayerWord4496.Call(ctx, base));
    return;
  }
  // The fade must be exactly 255; a partly faded character is not drawn by this route.
  if (Load8(base, kOwnDrawsCharacters) == 0 || pr.fade != kOwnDrawn) return;
  const uint32_t state = Load32(base, kRenderDeviceWord);
  const float scale = ImageFloat(base, kImageByteToUnit);
  for (uint32_t i = 0; i < 4; ++i)
    StoreF32(base, state + kTintFloats + 4 * i, static_cast<float>(ch.light_colour[i]) * scale);
  // The tint was written straight into the state block, so its dirty bit is raised before the
  // draws. The OR keeps other pending bits.
  Store64(base, state + 8, Load64(base, state + 8) | kTintDirty);
  slots::DrawModelInstancePasses.Call(ctx, base, p, q, kOwnDrawn, 1u, 0u, 0u);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t h = ch.held[hand];
    if (!on_screen(base, h)) continue;
    slots::DrawModelIndirect.Call(ctx, base, h, q, kOwnDrawn, 64u);
    slots::ModelWalkNodes.Call(ctx, base, dc, object_model(base, h));
    ModelCallsUp().draw_impact_marks.Call(ctx, base, h, q);
  }
  // Leaves the function, so a draw added below this line would be hidden along with the worn
  // object.
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kHideWornModifier) != 0) return;
  const uint32_t w = ch.attached;
  if (!on_screen(base, w)) return;
  slots::DrawModelDefault.Call(ctx, base, object_model(base, w), q, kOwnDrawn, 64u);
  ModelCallsUp().draw_impact_marks.Call(ctx, base, w, q);
}

// Takes the position in r3 and the shot in r4. A hit goes to the shot's hit list and a near pass
// is noted on the character; the two are decided separately, so one shot can cause both.
TB_GUEST_FUNCTION(CharacterShotTest) {
  const uint32_t p = ctx.r3.u32, s = ctx.r4.u32;
  auto& pr = View<PositionRecord>(base, p);
  const uint32_t cr = pr.owner;
  auto& ch = View<CharacterRecord>(base, cr);
  const uint32_t m = ch.model;
  const auto& shot = View<ShotRecord>(base, s);
  if (ch.action == kActionDying) return;
  slots::ModelEffectiveScale.Call(ctx, base, m);
  const float radius = static_cast<float>(ctx.f1.f64);
  if (!on_screen(base, p)) return;
  const float limit = shot.depth_limit;
  // Skips a character whose near side lies at or behind the shot's limit. At depth 20 with radius
  // 1, a limit of 19 is rejected and 19.5 is still tested.
  if (limit <= pr.depth - radius) return;
  const uint32_t root = slots::ModelRootMatrix.Call(ctx, base, m);
  float reach = ImageFloat(base, kConstA80);
  // Takes the larger of the held objects' scaled sizes, not their sum, to widen the near-miss
  // sphere.
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t h = ch.held[hand];
    if (h == 0) continue;
    slots::ModelEffectiveScale.Call(ctx, base, object_model(base, h));
    reach = std::max(reach, ch.model.at(base).scale * static_cast<float>(ctx.f1.f64));
  }
  // The 160 bytes are fully used: 16 for the segment end, 48 for the current hit, 32 for the best
  // hit and 64 for the inverse matrix.
  GuestFrame frame(ctx, 160, kShotHitPointPosition);
  const uint32_t seg_end = frame.locals(), hit = seg_end + 16, best_hit = hit + 48, inverse = best_hit + 32;
  // Kept for the near-miss note at the end; a miss here does not stop the model tests.
  const bool near = slots::RayHitsSphere.Call(ctx, base, s, s + 12, root + 48, reach + radius) != 0;
  // The model tests take a segment, so the ray is cut at this length and anything farther along it
  // is not found.
  const float length = ImageFloat(base, kConst3F1C);
  for (uint32_t i = 0; i < 3; ++i)
    StoreF32(base, seg_end + 4 * i, LoadF32(base, s + 4 * i) + LoadF32(base, s + 12 + 4 * i) * length);

  struct Candidate {
    uint32_t position, model;
  };
  // The order matters: the zone is later chosen from the index, with 0 the body, 1 the worn
  // object, 2 and 3 the hands. Models after the first are filled in once the object is known to be
  // on screen.
  Candidate candidates[4] = {{p, m}, {ch.attached, 0}, {ch.held[0], 0}, {ch.held[1], 0}};
  float best = ImageFloat(base, kNoHitDistance);
  int best_index = -1;
  uint32_t best_part = 0;
  for (int i = 0; i < 4; ++i) {
    Candidate& c = candidates[i];
    if (i > 0) {
      if (!on_screen(base, c.position)) continue;
      c.model = object_model(base, c.position);
    }
    const uint32_t header = View<ModelRecord>(base, c.model).header;
    const uint32_t instance = instance_of(ctx, base, header);
    // Clears the previous candidate's result, so that no old part number or point is carried over.
    for (uint32_t o = 0; o < 48; o += 4) Store32(base, hit + o, 0);
    uint32_t found;
    if (i == 0) {
      slots::ComputeModelNodeMatrices.Call(ctx, base, m, kShotMatrices, static_cast<int32_t>(kMatrixCount), 0u, 0u);
      found = slots::RayTestModelParts.Call(ctx, base, instance, s, seg_end, kShotMatrices,
                                            static_cast<int32_t>(View<ModelHeader>(base, header).extra_part_count.get()),
                                            hit, hit + 12, hit + 24, hit + 36, hit + 40);
    } else {
      slots::UpdateModelMatrices.Call(ctx, base, c.position, c.model, kShotMatrices,
                                      static_cast<int32_t>(kMatrixCount));
      found = slots::RayTestModel.Call(ctx, base, instance, s, seg_end, kShotMatrices, hit, hit + 12, hit + 24,
                                       hit + 36);
    }
    if (found == 0) continue;
    float d2 = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const float d = LoadF32(base, hit + 4 * k) - LoadF32(base, s + 4 * k);
      d2 += d * d;
    }
    const float d = std::sqrt(d2);
    // A tie keeps the earlier candidate, so the body wins over an object hit at the same distance.
    if (!(d < best)) continue;
    best = d;
    best_index = i;
    best_part = View<ModelHitResult>(base, hit).part;
    for (uint32_t o = 0; o < 24; o += 4) Store32(base, best_hit + o, Load32(base, hit + o));
    // Must happen inside the loop, while the shared buffer still holds this candidate's matrices;
    // the next candidate overwrites them.
    slots::Matrix4Inverse.Call(ctx, base, kShotMatrices, inverse);
    slots::Matrix4TransformNormal.Call(ctx, base, inverse, best_hit + 12, best_hit + 12);
    slots::Vec3Normalise.Call(ctx, base, best_hit + 12, best_hit + 12);
  }
  if (best_index >= 0) {
    // Depth is the negated z of the hit point. A start z of 0, a direction z of -1 and a distance
    // of 10 give depth 10, which is recorded if the limit is greater than 10.
    const float depth = -(shot.start[2] + shot.direction[2] * best);
    if (shot.depth_limit > depth) {
      int32_t zone = best_index == 1 ? kZoneWorn : kZoneHeld;
      if (best_index == 0) {
        // Part numbers of 0 or below have no lookup and use the general body zone, 15.
        zone = static_cast<int32_t>(best_part) > 0
                   ? static_cast<int32_t>(slots::CharacterHitPart.Call(ctx, base, cr, best_part))
                   : kZoneBody;
      }
      // The surface record's material words stay 0: a character has no material.
      for (uint32_t o = 24; o < 32; o += 4) Store32(base, best_hit + o, 0);
      slots::AddShotHit.Call(ctx, base, s, p, 1u, static_cast<int32_t>(zone), 0, best_hit, 0u, 0u, depth,
                             candidates[best_index].model, 1, 0u, best_hit);
    }
  }
  // Stricter than the first depth test, as the radius is left out: with depth 20, radius 1 and
  // limit 19.5 the models are tested but no near pass is noted.
  if (near && pr.depth <= shot.depth_limit) {
    ch.state_byte = static_cast<int8_t>(ch.state_byte + 1);
    ch.flags20 |= kNearMissFlag;
  }
}

namespace {
// The ground shadow fades with the characters' model overlay.
const tb::UpperRoutineFill fill_model_overlay_alpha{tb::DrawCallsUp().model_overlay_alpha, tb::slots::ModelOverlayAlpha};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_shot_test{tb::ActiveObjectsCallsUp().character_shot_test,
                                                    tb::slots::CharacterShotTest};
const tb::UpperRoutineFill fill_draw_character_model{tb::ActiveObjectsCallsUp().draw_character_model,
                                                     tb::slots::DrawCharacterModel};
}  // namespace
