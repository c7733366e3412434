// The dark mark an explosion leaves on the floor: a randomly turned flat
// quad in the frame of its room, in a ring of 20 that never fades.
#include <algorithm>
#include <cstring>

#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "effects/effects.h"
#include "effects/ground_marks.h"
#include "game_audio/game_audio.h"
#include "image_constants.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "world_geometry/room_data.h"
#include "world_geometry/upper_calls.h"

namespace {

using namespace tb;

// A starting value only: SpawnGroundMark replaces it on each corner with the mark's own random
// alpha.
constexpr uint8_t kGroundMarkTemplateAlpha = 220;
// The remainder is 0 to 79, so a mark's alpha lies between 176 and 255.
constexpr uint32_t kGroundMarkAlphaSpread = 80;
constexpr uint32_t kGroundMarkGreys = 50;

float mark_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(slots::NextRandomFromTable.Call(ctx, base)) * ImageFloat(base, kConst36CC);
}

float crt_of(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float a) {
  ctx.f1.f64 = a;
  CallGuest(ctx, base, slot, {});
  return static_cast<float>(ctx.f1.f64);
}

// Corner coordinates are kept in whole units of 16 bits.
float whole16(float v) {
  // The value is cut toward zero and its low 16 bits are kept as signed: -2.7 becomes -2, and
  // 40000 wraps to -25536.
  int32_t i;
  if (v != v) i = INT32_MIN;
  else if (v >= 2147483648.0f) i = INT32_MAX;
  else if (v <= -2147483648.0f) i = INT32_MIN;
  else i = static_cast<int32_t>(v);
  return static_cast<float>(static_cast<int16_t>(i & 0xFFFF));
}

}  // namespace

// Converts the point to scaled units relative to the room, builds a turned square around it and
// writes it to the next ring slot, replacing the mark there. Nothing happens without a ring.
TB_GUEST_SIGNED_FUNCTION(SpawnGroundMark, uint32_t point, uint32_t, int16_t room, double float1) {
  const auto size = static_cast<float>(float1);
  const uint32_t marks = Load32(base, kGroundMarks);
  if (marks == 0) return;
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  const float turn = ImageFloat(base, kFullTurnRadians) * mark_fraction(ctx, base);
  const auto alpha =
      static_cast<uint8_t>(255 - slots::NextRandomFromTable.Call(ctx, base) % kGroundMarkAlphaSpread);

  const float k = LoadF32(base, kStageScale);
  const uint32_t origin = slots::RoomPositionAddress.Call(ctx, base, static_cast<uint32_t>(static_cast<int32_t>(room)));
  float c[3];
  for (uint32_t i = 0; i < 3; ++i) {
    // With a scale of 4, a coordinate of 10 and a room origin of 32 the result is 4 * 10 - 32 = 8.
    // DrawRoomMarks reverses this.
    c[i] = k * LoadF32(base, point + 4 * i) - LoadF32(base, origin + 4 * i);
    // The result also goes back into the caller's point, which therefore no longer holds world
    // coordinates after the call.
    StoreF32(base, point + 4 * i, c[i]);
  }
  // Caps the size before the random factor and the stage scale are applied.
  const float s = std::min(size, ImageFloat(base, kConstB7C));
  const float r = k * s * (ImageFloat(base, kConst3720) + mark_fraction(ctx, base) * ImageFloat(base, kConst325C));
  const float cr = crt_of(ctx, base, slots::CrtCos, turn) * r;
  const float sr = crt_of(ctx, base, slots::CrtSin, turn) * r;

  const uint32_t index = Load32(base, kGroundMarkNext);
  // An index outside the ring falls back to slot 0 instead of writing past the last mark.
  auto& m = View<GroundMark>(base, marks + sizeof(GroundMark) * (index < kGroundMarkCount ? index : 0));
  m.room = room;
  m.centre[0] = c[0];
  m.centre[1] = c[1];
  m.centre[2] = c[2];
  m.half_size = r;
  // Each corner is the one before turned by 90 degrees. With turn 0, r = 10 and the centre at the
  // origin they are (10, 0), (0, -10), (-10, 0) and (0, 10), so r is half the diagonal and not
  // half a side.
  const float xs[4] = {c[0] + cr, c[0] + sr, c[0] - cr, c[0] - sr};
  const float zs[4] = {c[2] + sr, c[2] - cr, c[2] - sr, c[2] + cr};
  const float us[4] = {zero, zero, one, one}, vs[4] = {one, zero, zero, one};
  // One height for all four corners keeps the quad level. The constant is added before the cut to
  // whole units.
  const float y = whole16(c[1] + ImageFloat(base, kImageHalf));
  for (uint32_t i = 0; i < 4; ++i) {
    EffectVertex& v = m.corners[i];
    std::memset(&v, 0, sizeof v);
    v.alpha = kGroundMarkTemplateAlpha;
    v.x = whole16(xs[i]);
    v.y = y;
    v.z = whole16(zs[i]);
    v.u = us[i];
    v.v = vs[i];
    // Drawn anew for each corner, from 0 to 49, so the shade varies across the quad while the
    // alpha is the same throughout.
    const auto grey = static_cast<uint8_t>(slots::NextRandomFromTable.Call(ctx, base) % kGroundMarkGreys);
    v.red = v.green = v.blue = grey;
    v.alpha = alpha;
  }
  // With 20 marks, 18 leads to 19 and 19 back to 0; an index beyond the ring also returns to 0.
  Store32(base, kGroundMarkNext, index + 1 > kGroundMarkCount - 1 ? 0 : index + 1);
}

// Draws each mark whose room is visible with a call of its own, because the matrix depends on the
// room.
TB_GUEST_SIGNED_FUNCTION(DrawRoomMarks) {
  const uint32_t marks = Load32(base, kGroundMarks);
  if (marks == 0) return;
  // 64 bytes for the matrix and space for 19 arguments: eight in registers and eleven on the
  // stack.
  GuestFrame frame(ctx, 64, 19);
  const uint32_t matrix = frame.locals();
  for (uint32_t i = 0; i < kGroundMarkCount; ++i) {
    const uint32_t at = marks + sizeof(GroundMark) * i;
    const int16_t room = View<GroundMark>(base, at).room;
    // The range tests come first because the room number indexes the room table.
    if (room < 0 || static_cast<uint32_t>(room) >= kMaxRooms || Room(base, static_cast<uint32_t>(room)).visible == 0)
      continue;
    const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
    // A fresh copy for each mark: the scale and translation below change the matrix in place and
    // would otherwise pile up and alter the player's own.
    std::memmove(rex::GuestToHost(base, matrix), rex::GuestToHost(base, view), 64);
    const float s = LoadF32(base, kStageInverseScale);
    slots::Matrix4PreScale.Call(ctx, base, matrix, matrix, s, s, s);
    const uint32_t origin = slots::RoomPositionAddress.Call(ctx, base, static_cast<uint32_t>(room));
    auto& origin_v = View<Vec3>(base, origin);
    // Applied in front of the scale, so a vertex is first moved by the room origin and then scaled
    // down: 8 + 32 = 40, and with an inverse scale of 1/4 that is 10 again.
    slots::Matrix4PreTranslate.Call(ctx, base, matrix, matrix, float(origin_v.x), float(origin_v.y), float(origin_v.z));
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kGroundMarkTexturePair);
    const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
    // Triangles (0, 1, 2) and (0, 2, 3), two empty ones, then the draw states.
    static constexpr uint32_t kStackArgs[11] = {2, 3, 0, 0, 0, 0, 0, 0, 1, 2, 0};
    for (unsigned p = 0; p < 11; ++p) SetStackArgument(base, ctx, 9 + p, kStackArgs[p]);
    CallGuest(ctx, base, slots::DrawIndexedTriangles,
              {texture, matrix, camera, at + static_cast<uint32_t>(offsetof(GroundMark, corners)), 0, 1, 2, 0});
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_draw_room_marks{tb::WorldGeometryCallsUp().draw_room_marks, tb::slots::DrawRoomMarks};
}  // namespace
