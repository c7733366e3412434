// Marks left by shots: a quad in the plane of the surface hit, in a ring of
// 100 per graphics mode whose ten oldest fade out; world marks are kept in
// their room's frame, marks on models in the frame of the part hit.
#include <cmath>
#include <cstring>

#include "character_models/character_models.h"
#include "stage_objects/object_records.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/effects.h"
#include "effects/impact_marks.h"
#include "game_audio/game_audio.h"
#include "players/modifier_records.h"
#include "image_constants.h"
#include "world_records/world_records.h"
#include "render_draw/front_end_entries.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_hit_tests.h"
#include "world_geometry/room_data.h"
#include "render_models/upper_calls.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"

namespace {

using namespace tb;

// A new mark starts at this alpha; FadeOldImpactQuads lowers it once the mark is among the oldest.
constexpr uint8_t kMarkAlpha = 255;
// Kinds with this draw mode are drawn when the pass is not 0, the other kinds in pass 0.
constexpr uint8_t kDrawModeSecondPass = 2;
// This is the bit that DrawImpactMarks clears again when pass 1 finds no mark on the object, since
// 1 << 1 is 2.
constexpr uint8_t kModelMarked = 0x02;
constexpr uint32_t kMatrixBytes = 64;

// A host copy of a guest vector, so that the arithmetic on marks never writes to guest memory by
// accident.
struct V3 {
  float x, y, z;
};
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 load_v3(const uint8_t* base, uint32_t at) {
  const auto& v = View<Vec3>(base, at);
  return {v.x, v.y, v.z};
}
float length(V3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The address is 0 until the ring has been allocated. The drawing, fading, clearing and spawning
// routines test for that before they touch a quad.
uint32_t ring_address(const uint8_t* base) { return Load32(base, kImpactQuadLists + 4 * ImpactRing(base)); }
ImpactQuad& quad_at(uint8_t* base, uint32_t ring, uint32_t i) {
  return View<ImpactQuad>(base, ring + sizeof(ImpactQuad) * i);
}

// The rotated length of a tangent under a part's matrix (a copy turned in
// place).
float rotated_length(PPCContext& ctx, uint8_t* base, uint32_t matrix, V3 v) {
  // The vector is turned in guest memory, so it goes into a frame of its own and the caller's
  // value stays as it was.
  GuestFrame frame(ctx, 16);
  const uint32_t turned = frame.locals();
  auto& t = View<Vec3>(base, turned);
  t.x = v.x;
  t.y = v.y;
  t.z = v.z;
  slots::MatrixRotateVector.Call(ctx, base, matrix, turned);
  return length(load_v3(base, turned));
}

uint8_t kind_draw_mode(const uint8_t* base, const ImpactQuad& q) {
  return View<ImpactKind>(base, kImpactKindTable + kImpactKindSize * static_cast<uint32_t>(static_cast<int32_t>(q.kind.get())))
      .draw_mode;
}

}  // namespace

// There are two rings, and any graphics mode other than 0 selects the second: modes 1 and 2 both
// give ring 1.
uint32_t tb::ImpactRing(const uint8_t* base) { return Load8(base, kGraphicsMode) != 0 ? 1 : 0; }

// The kind and room are the low half-words of their registers, the part and
// key the low bytes, as the guest reads them.
TB_GUEST_SIGNED_FUNCTION(SpawnImpactEffect, uint32_t point, uint32_t normal_at, uint32_t kind_word, uint32_t room_word,
                         uint32_t owner, uint32_t part_word, uint32_t key_word) {
  int16_t kind = static_cast<int16_t>(kind_word);
  const int16_t room = static_cast<int16_t>(room_word);
  const auto part = static_cast<int8_t>(part_word);
  const auto key = static_cast<uint8_t>(key_word);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  // The kind is replaced before its table entry is read, so size, colour scheme and texture all
  // follow the grey kind.
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(kModifierGreyMarks)) != 0)
    kind = kGreyMarkKind;
  const uint32_t entry = kImpactKindTable + kImpactKindSize * static_cast<uint32_t>(static_cast<int32_t>(kind));
  const auto& kind_rec = View<ImpactKind>(base, entry);
  const float w = kind_rec.width, h = kind_rec.height;

  V3 n = load_v3(base, normal_at);
  const double minimum = ImageDouble(base, kImpactNormalMinimum);
  const float len = length(n);
  // A normal too short to give a direction ends the call before a ring slot is used.
  if (len < minimum) return;
  n = n * (one / len);
  // These tangents serve a normal that points almost straight up or down, such as (0, 1, 0), where
  // the horizontal length q is near 0 and cannot be divided by.
  V3 a_dir{one, zero, zero}, b_dir{zero, zero, one};
  const float q = std::sqrt(n.x * n.x + n.z * n.z);
  if (!(q < minimum)) {
    const float g = one / q;
    // Both tangents have length 1 and are square to the normal, the first one always level. For n
    // = (0, 0, 1), q and g are 1, which gives a_dir (1, 0, 0) and b_dir (0, -1, 0).
    a_dir = {g * n.z, zero, -g * n.x};
    b_dir = {g * n.x * n.y, -q, g * n.z * n.y};
  }

  V3 centre = load_v3(base, point);
  float a, b;
  if (owner == 0) {
    const float k = LoadF32(base, kStageScale);
    const V3 origin = load_v3(base, slots::RoomPositionAddress.Call(ctx, base,
                                                                    static_cast<uint32_t>(static_cast<int32_t>(room))));
    // World marks are kept in stage scale relative to their room's origin, and DrawImpactMarks
    // undoes this. With a scale of 0.5 and an origin of 30, x = 100 is stored as 20; drawing gives
    // (20 + 30) * 2 = 100. The sizes take the same scale so that they come out unchanged.
    centre = centre * k - origin;
    a = k * w;
    b = k * h;
  } else {
    // For a mark on a model the point and normal are used as they come, so the caller must give
    // them in the frame of the part hit.
    const uint32_t model = View<PositionRecord>(base, owner).owner;
    auto& object = View<ObjectRecord>(base, model);
    const uint32_t data = object.model;
    slots::UpdateModelMatrices.Call(ctx, base, owner, data, kImpactPartMatrices,
                                    static_cast<int32_t>(kImpactPartMatrixCount));
    const auto& header = View<ModelRecord>(base, data).header.at(base);
    // The remap table depends on the graphics mode. If it exists, it turns the part number into
    // the index of a matrix; otherwise the part number is the index.
    const uint32_t remap = header.extra_parts[Load8(base, kGraphicsMode) == 0 ? 1 : 0];
    const uint32_t node = remap != 0 ? Load32(base, remap + 4 * static_cast<uint32_t>(static_cast<int32_t>(part)))
                                     : static_cast<uint32_t>(static_cast<int32_t>(part));
    object.flag_byte = static_cast<uint8_t>(object.flag_byte | kModelMarked);
    const uint32_t matrix = kImpactPartMatrices + kMatrixBytes * node;
    // Dividing by the rotated length cancels the scale in the part's matrix. If the matrix doubles
    // lengths, a width of 4 is stored as 2 and is drawn as 4 again.
    a = w / rotated_length(ctx, base, matrix, a_dir);
    b = h / rotated_length(ctx, base, matrix, b_dir);
  }

  const uint32_t ring = ring_address(base), which = ImpactRing(base);
  if (ring == 0) return;  // before the first stage's pools
  // The remainder keeps the index inside the ring whatever the stored word holds. A mark still in
  // this slot is overwritten.
  const uint32_t i = Load32(base, kImpactQuadNext + 4 * which) % kImpactQuadCount;
  auto& quad = quad_at(base, ring, i);
  quad.owner = owner;
  // The part and the key are kept apart because they serve different routines: drawing picks the
  // matrix by part, ClearImpactMarks matches the key.
  quad.part = part;
  quad.key = key;
  quad.room = room;
  quad.kind = kind;
  const V3 sa = a_dir * a, sb = b_dir * b;
  // The corners run around the quad, in step with the texture coordinates below, so that triangles
  // 0-1-2 and 0-2-3 cover it. Width and height reach out on both sides of the centre, so a width
  // of 4 spans 8.
  const V3 corners[4] = {centre - sa - sb, centre - sa + sb, centre + sa + sb, centre + sa - sb};
  const float us[4] = {zero, zero, one, one}, vs[4] = {zero, one, one, zero};
  const uint8_t scheme = kind_rec.scheme;
  for (uint32_t c = 0; c < 4; ++c) {
    EffectVertex& v = quad.corners[c];
    v.x = corners[c].x;
    v.y = corners[c].y;
    v.z = corners[c].z;
    v.word12 = 0;
    v.u = us[c];
    v.v = vs[c];
    uint8_t rgb[3] = {0, 0, 0};
    // Each corner draws its own random colour, so the shade varies across the mark. Scheme 0 gives
    // dark greys from 0 to 39, scheme 1 light ones from 216 to 255, and scheme 2 sets each channel
    // to 0 or 255. Any other scheme is reported and stays black.
    if (scheme == 0 || scheme == 1) {
      const auto grey = static_cast<uint8_t>(slots::NextRandomFromTable.Call(ctx, base) % 40);
      rgb[0] = rgb[1] = rgb[2] = scheme == 0 ? grey : static_cast<uint8_t>(255 - grey);
    } else if (scheme == 2) {
      for (uint8_t& channel : rgb) channel = (slots::NextRandomFromTable.Call(ctx, base) & 1) != 0 ? 255 : 0;
    } else {
      CallGuest(ctx, base, slots::CrtDebugPrint, {kImpactColourText, scheme});
    }
    v.red = rgb[0];
    v.green = rgb[1];
    v.blue = rgb[2];
    v.alpha = kMarkAlpha;
  }

  // After slot 99 the next one is 0.
  const uint32_t next = i + 1 > kImpactQuadCount - 1 ? 0 : i + 1;
  Store32(base, kImpactQuadNext + 4 * which, next);
  slots::FadeOldImpactQuads.Call(ctx, base, next);
  // The slot ahead of the newest mark is freed at once, so at most 99 marks are live in a ring.
  // The fade has just given that mark alpha 0, so it does not vanish abruptly.
  quad_at(base, ring, next).room = -1;
}

// Sets the alpha of the oldest marks from their age alone, starting at the oldest. Nothing is
// subtracted from the old alpha, so a repeated call with the same first slot changes nothing.
TB_GUEST_SIGNED_FUNCTION(FadeOldImpactQuads, uint32_t first) {
  const uint32_t ring = ring_address(base);
  if (ring == 0) return;
  uint32_t index = first;
  for (uint32_t k = 0; k < kImpactFadeSteps; ++k, ++index) {
    // The run wraps with the ring: from slot 95 it covers 95 to 99 and then goes on at 0.
    if (index >= kImpactQuadCount) index = 0;
    // Each step adds 25.5 and rounds down: 0, 25, 51, 76 and so on, up to 229 for the tenth mark.
    const auto alpha = static_cast<uint8_t>(std::floor(static_cast<double>(k) * 25.5));
    for (auto& corner : quad_at(base, ring, index).corners) corner.alpha = alpha;
  }
}

// Tells whether a mark belongs to this pass and lies low enough. A single corner above the limit
// hides the whole mark. Heights are compared in the frame the corners are stored in, and the ring
// must already exist.
TB_GUEST_SIGNED_FUNCTION(ImpactMarkDrawTest, uint32_t index, uint32_t pass, double height_limit) {
  const auto& q = quad_at(base, ring_address(base), index);
  const bool second_pass = pass != 0;
  const auto limit = static_cast<float>(height_limit);
  uint32_t result = 0;
  if ((kind_draw_mode(base, q) == kDrawModeSecondPass) != second_pass) return result;
  for (const auto& corner : q.corners)
    if (corner.y > limit) return result;
  return 1;
}

// Draws the marks of one thing, or of the world when thing is 0. It first sorts the ring's marks
// by kind, then sends one textured batch per kind, so each texture is set up once.
TB_GUEST_FUNCTION(DrawImpactMarks) {
  const uint32_t thing = ctx.r3.u32, pass = ctx.r4.u32;
  float limit = ImageFloat(base, kConst3F0C);
  uint32_t owner = 0, remap = 0;
  if (thing != 0) {
    const auto& thing_position = View<PositionRecord>(base, thing);
    owner = thing_position.owner;
    const uint32_t model = View<ObjectRecord>(base, owner).model;
    slots::UpdateModelMatrices.Call(ctx, base, thing, model, kImpactDrawMatrices,
                                    static_cast<int32_t>(kImpactPartMatrixCount));
    remap = View<ModelRecord>(base, model).header.at(base).extra_parts[Load8(base, kGraphicsMode) == 0 ? 1 : 0];
    // An object that has taken damage uses its own height limit, so marks above that height are no
    // longer drawn.
    if (Load8(base, thing) == kThingObject && slots::ObjectDamageRatio.Call(ctx, base, owner) != 0)
      limit = thing_position.setting_b;
  }

  const uint32_t ring = ring_address(base);
  if (ring == 0) return;
  // One list per kind, each long enough for the whole ring, so gathering cannot run past a list
  // even if all 100 marks share a kind.
  uint32_t lists[kImpactKindCount][kImpactQuadCount];
  uint32_t counts[kImpactKindCount] = {};
  bool found = false;
  for (uint32_t i = 0; i < kImpactQuadCount; ++i) {
    const auto& q = quad_at(base, ring, i);
    if (q.owner != thing || q.room < 0) continue;
    if (slots::ImpactMarkDrawTest.Call(ctx, base, i, pass, limit) == 0) continue;
    found = true;
    // Kinds past the texture list have no texture to draw with.
    const auto kind = static_cast<uint32_t>(static_cast<int32_t>(q.kind.get()));
    // The unsigned comparison also drops negative kinds, since -1 becomes 4294967295.
    if (kind < kImpactKindCount) lists[kind][counts[kind]++] = i;
  }

  slots::ApplyModelRenderStatesA.Call(ctx, base);
  GuestFrame frame(ctx, kMatrixBytes);
  const uint32_t matrix = frame.locals();
  for (uint32_t kind = 0; kind < kImpactKindCount; ++kind) {
    const uint32_t n = counts[kind];
    if (n == 0) continue;
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kImpactKindTextures + 16 * kind);
    const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
    // The batch is opened for two triangles per mark: 3 marks announce 6 triangles and send 18
    // vertices.
    slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, kConst62EB0, camera, 2 * n, 1u, 2u, 0u);
    for (uint32_t k = n; k-- > 0;) {
      const uint32_t i = lists[kind][k];
      const uint32_t q = ring + sizeof(ImpactQuad) * i;
      const auto& quad = View<ImpactQuad>(base, q);
      uint32_t from = kConst62EB0;
      if (quad.owner != 0) {
        auto part = static_cast<uint32_t>(static_cast<int32_t>(quad.part));
        // The same remap as at spawning has to be applied here, or the mark would follow a
        // different part.
        if (remap != 0) part = Load32(base, remap + 4 * part);
        from = kImpactDrawMatrices + kMatrixBytes * part;
      } else {
        from = slots::CurrentPlayerWord4484.Call(ctx, base);
      }
      // The scale and translation below change the matrix, so they work on a copy and the player's
      // own matrix stays intact.
      std::memmove(rex::GuestToHost(base, matrix), rex::GuestToHost(base, from), kMatrixBytes);
      if (quad.owner == 0) {
        // The scale is applied to the matrix before the translation, so a vertex first gets its
        // room's origin added and is then scaled back.
        const float s = LoadF32(base, kStageInverseScale);
        slots::Matrix4PreScale.Call(ctx, base, matrix, matrix, s, s, s);
        const uint32_t origin =
            slots::RoomPositionAddress.Call(ctx, base, static_cast<uint32_t>(static_cast<int32_t>(quad.room.get())));
        const auto& o = View<Vec3>(base, origin);
        slots::Matrix4PreTranslate.Call(ctx, base, matrix, matrix, float(o.x), float(o.y), float(o.z));
      }
      // The test repeats the arguments used for gathering, so it agrees with the number of
      // triangles announced for the batch.
      if (slots::ImpactMarkDrawTest.Call(ctx, base, i, pass, limit) == 0) continue;
      for (uint32_t c : {0u, 1u, 2u, 0u, 2u, 3u})
        slots::ImmediateBatchVertexTransformed.Call(ctx, base, matrix,
                                                    q + static_cast<uint32_t>(offsetof(ImpactQuad, corners) + sizeof(EffectVertex) * c));
    }
    slots::ImmediateBatchFinish.Call(ctx, base);
  }
  slots::ApplyModelRenderStatesB.Call(ctx, base);
  // With no mark left for this pass the object loses the pass's bit: 0x01 for pass 0, 0x02 for
  // pass 1. The bound on pass keeps the shift within 32 bits.
  if (thing != 0 && !found && pass < 32) {
    auto& object = View<ObjectRecord>(base, owner);
    object.flag_byte = static_cast<uint8_t>(object.flag_byte & ~(1u << pass));
  }
}

TB_GUEST_SIGNED_FUNCTION(ClearImpactMarks, uint32_t thing, uint32_t part_word) {
  const auto part = static_cast<int8_t>(part_word);
  const uint32_t ring = ring_address(base);
  if (ring == 0) return;
  for (uint32_t i = 0; i < kImpactQuadCount; ++i) {
    auto& q = quad_at(base, ring, i);
    // The match is on the key given at spawning, not on the part used for drawing. A negative room
    // is what marks a slot as free; the other fields stay. The ring of the other graphics mode is
    // not searched.
    if (q.owner == thing && static_cast<int8_t>(q.key) == part) q.room = -1;
  }
}

namespace {
// A placed thing's model pass draws the marks on it.
const tb::UpperRoutineFill fill_draw_impact_marks{tb::ModelCallsUp().draw_impact_marks, tb::slots::DrawImpactMarks};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_clear_impact_marks{tb::StageObjectsCallsUp().clear_impact_marks,
                                                   tb::slots::ClearImpactMarks};
const tb::UpperRoutineFill fill_spawn_impact_effect{tb::ActiveObjectsCallsUp().spawn_impact_effect,
                                                    tb::slots::SpawnImpactEffect};
}  // namespace
