// Steering a walking character toward a point: the corridor probe to its
// waypoint, the detour point beside an obstacle's end, and the per-step
// state machine that picks the point to head for, opens doors on the way,
// keeps the walk animation running and turns the character.
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_slots.h"
#include "active_objects/collision_calls.h"
#include "core_matrix/matrix.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
using tb::characters_detail::HeightBand;
using tb::characters_detail::kLineTestLastPosition;
using tb::characters_detail::LineTest;
using tb::characters_detail::SetCollidable;

namespace tb {
namespace {

// Stack argument positions: the corridor probes take six words and two
// floats before the mask; the detour probe takes its mask and store selector
// in the slots after the words at +92 and +100.
constexpr unsigned kCorridorMaskPosition = 9;
constexpr unsigned kDetourMaskPosition = 10;
constexpr unsigned kDetourStorePosition = 11;
// Sizes CharacterMoveStep's frame. It must reach the highest stack position written for a probe
// call, which is the detour probe's store selector.
constexpr unsigned kSteerLastPosition = 11;

constexpr uint32_t kProbeLengthFactor = 0x82006FA0;
// The wide mask is not a superset of the normal one: it adds bit 0x2 but drops 0x8000. Both serve
// the walking probes, while the direct mask serves the route probes toward the destination.
constexpr uint32_t kRouteMask = 0x801D, kRouteMaskWide = 31, kDirectMask = 16;
constexpr uint32_t kDoorVolumeMask = 0x5000;
constexpr uint16_t kWideMaskFlag = 0x0010;   // +18
constexpr uint32_t kFastRunFlag = 0x00080000;  // +20
constexpr uint32_t kNotADoorFlag = 0x20000000;  // object +12
constexpr int8_t kAttemptLimit = 6;
constexpr int32_t kDoorCheckPeriod = 10;
constexpr int8_t kPatrolAction = 14;

struct Pt {
  float x, y, z;
};

Pt load_point(const uint8_t* base, uint32_t a) {
  const auto& v = View<Vec3>(base, a);
  return {v.x, v.y, v.z};
}
void store_point(uint8_t* base, uint32_t a, Pt p) {
  auto& a_v = View<Vec3>(base, a);
  a_v.x = p.x;
  a_v.y = p.y;
  a_v.z = p.z;
}
// Moves the coordinates as raw words, so their bit patterns stay exactly as they were.
void copy_point(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 12; k += 4) Store32(base, to + k, Load32(base, from + k));
}
void swap_points(uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t k = 0; k < 12; k += 4) {
    const uint32_t t = Load32(base, a + k);
    Store32(base, a + k, Load32(base, b + k));
    Store32(base, b + k, t);
  }
}

// The top and bottom of the character's vertical band.
HeightBand band_of(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t scratch) {
  // Scratch needs 12 bytes: the call is given three output addresses, though only the second and
  // third words make up the band.
  auto& scratch_v = View<Vec3>(base, scratch);
  auto& ch = View<CharacterRecord>(base, chr);
  slots::CharacterExtentForPosition.Call(ctx, base, static_cast<uint32_t>(ch.position), scratch, scratch + 4,
                                         scratch + 8);
  return {scratch_v.y, scratch_v.z};
}

// Puts the pair so that F lies on the positive side of the direction.
void orient(uint8_t* base, uint32_t e, uint32_t f, float ux, float uz, float zero) {
  auto& e_v = View<Vec3>(base, e);
  const auto& f_v = View<Vec3>(base, f);
  // For direction (0, 1), E at x = 2 and F at x = 5 give c = -3 and are swapped, so E ends up on
  // the side of the normal (uz, -ux). DetourSideProbe's side argument relies on this order. A zero
  // c swaps too.
  const float c = ux * (f_v.z - e_v.z) - uz * (f_v.x - e_v.x);
  if (!(c > zero)) swap_points(base, e, f);
}

// Size of the angle between two headings, from zero to half a turn. Only one turn is added or
// taken off, so x must lie within one full turn either way: 350 degrees becomes -10 and returns as
// 10.
float fold(const uint8_t* base, float x) {
  const float zero = ImageFloat(base, kConstA80);
  if (x < zero) x += ImageFloat(base, kFullTurnRadians);
  if (!(x < ImageFloat(base, kHalfTurn))) x -= ImageFloat(base, kFullTurnRadians);
  if (x < zero) x = -x;
  return x;
}

float heading_to(PPCContext& ctx, uint8_t* base, Pt from, Pt to) {
  slots::AngleOfVector2.Call(ctx, base, to.x - from.x, to.z - from.z);
  return static_cast<float>(ctx.f1.f64);
}

// A call of a corridor probe (both take the same arguments).
uint32_t corridor(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& probe, uint32_t chr, uint32_t start,
                  uint32_t triangle, uint32_t end, uint32_t a, uint32_t b, float run_past, float width, uint32_t mask) {
  // The floats go in registers but still use up two argument positions after the six words, which
  // puts the mask at position 9. The probe reads it back from the same position.
  ctx.fpr(1).f64 = run_past;
  ctx.fpr(2).f64 = width;
  SetStackArgument(base, ctx, kCorridorMaskPosition, mask);
  return CallGuest(ctx, base, probe, {chr, start, triangle, end, a, b});
}

uint32_t detour(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t p, uint32_t side, uint32_t q, uint32_t check,
                uint32_t destination, uint32_t state, float length, float extra, uint32_t mask, uint32_t store) {
  ctx.fpr(1).f64 = length;
  ctx.fpr(2).f64 = extra;
  SetStackArgument(base, ctx, kDetourMaskPosition, mask);
  SetStackArgument(base, ctx, kDetourStorePosition, store);
  // DetourSideProbe does not read the fifth word, passed as 0 here, but it must stay so that
  // check, destination and state land in their registers.
  return CallGuest(ctx, base, slots::DetourSideProbe, {chr, p, side, q, 0, check, destination, state});
}

bool is_standing(const uint8_t* base, uint32_t model) {
  const uint32_t anim = View<AnimatedModel>(base, model).anim;
  return anim == kStandOneHanded || anim == kStandGeneric;
}

}  // namespace
}  // namespace tb

// Returns 1 when the character's width fits along the whole way, otherwise 0 with the blocking
// edge's two ends in out_a and out_b. The outputs are left untouched when the way is clear. The
// two side lines are tried first, then the centre line and a disc at the target.
TB_GUEST_FUNCTION(CharacterCorridorToWaypoint) {
  const uint32_t chr = ctx.r3.u32, s = ctx.r4.u32, triangle = ctx.r5.u32, t = ctx.r6.u32;
  const uint32_t out_a = ctx.r7.u32, out_b = ctx.r8.u32;
  const float v = static_cast<float>(ctx.f1.f64), w = static_cast<float>(ctx.f2.f64);
  // Stack arguments belong to the caller's frame, so the mask is read before this routine sets up
  // its own.
  const uint32_t mask = StackArgument(base, ctx, kCorridorMaskPosition);
  GuestFrame frame(ctx, 112, kLineTestLastPosition);
  const uint32_t word = frame.locals(), scratch = word + 4, dir = word + 16;
  const uint32_t e1 = word + 32, e2 = word + 48, e3 = word + 64, e4 = word + 80;
  const float zero = ImageFloat(base, kConstA80);

  const HeightBand band = band_of(ctx, base, chr, scratch);
  const Pt ps = load_point(base, s), pt = load_point(base, t);
  const float dx = pt.x - ps.x, dz = pt.z - ps.z;
  // A target straight above, below or at the start has no ground direction, and the division below
  // would be by zero. This return comes before the character is made non-collidable, so there is
  // nothing to restore.
  if (dx == zero && dz == zero) {
    ctx.r3.u64 = 1;
    return;
  }
  const float k = ImageFloat(base, kConstAD8) / std::sqrt(dz * dz + dx * dx);
  const float ux = dx * k, uz = dz * k;
  store_point(base, dir, {ux, zero, uz});
  // The unit normal to the walking direction. Sign +1 in side_blocked is this side and -1 the
  // opposite one.
  const float nx = uz, nz = -ux;
  const float s1 = w * ImageFloat(base, kConst37C8), s2 = w * ImageFloat(base, kConst3C6C);
  // The side lines end v beyond the target. CharacterMoveStep passes minus the radius, so with
  // radius 0.5 a target 10 away is probed only to 9.5.
  const float end_x = pt.x + v * ux, end_z = pt.z + v * uz;
  // Edge buffers start zeroed: a blocked line without a recorded edge must
  // not hand out old stack words as detour points.
  for (uint32_t p : {e1, e2, e3, e4}) store_point(base, p, {zero, zero, zero});

  // Takes the character out of the tests so that its own body does not block the lines. Every path
  // from here must reach the matching call at the end, so do not add a return in between.
  SetCollidable(ctx, base, chr, 0);
  TB_CALL(ClearCollisionResult);

  auto side_blocked = [&](float sign, uint32_t a, uint32_t b, float& fraction) {
    const float ax = ps.x + sign * (s1 * nx), az = ps.z + sign * (s1 * nz);
    const float bx = end_x + sign * (s2 * nx), bz = end_z + sign * (s2 * nz);
    // Each side begins again at the start point, so the word goes back to the start triangle. The
    // second line begins where the first ended and takes the word as the first left it.
    Store32(base, word, triangle);
    // The short line from the start out to the side comes first: without it, a side line could
    // begin behind a wall and be reported clear.
    if (LineTest(ctx, base, word, ps.x, ps.z, ax, az, band, mask) &&
        LineTest(ctx, base, word, ax, az, bx, bz, band, mask)) {
      return false;
    }
    // The collision result and hit fraction are shared, so they are saved here before the other
    // side's tests can replace them.
    slots::GetCollisionResult.Call(ctx, base, a, b);
    orient(base, a, b, ux, uz, zero);
    fraction = LoadF32(base, kLineHitFraction);
    return true;
  };
  float frac_p = 0, frac_m = 0;
  const bool side_p = side_blocked(1.0f, e1, e2, frac_p);
  const bool side_m = side_blocked(-1.0f, e3, e4, frac_m);

  uint32_t result = 0;
  if (!side_p && !side_m) {
    Store32(base, word, triangle);
    bool clear = LineTest(ctx, base, word, ps.x, ps.z, pt.x, pt.z, band, mask) != 0;
    if (clear) {
      // A negative result means nothing touches the disc. It checks that the full width fits at
      // the target itself, since the side lines may stop short of it.
      clear = static_cast<int32_t>(
                  slots::CollisionDiscTest.Call(ctx, base, word, pt.x, pt.z, w, band.low, band.high, mask)) < 0;
    }
    if (clear) {
      result = 1;
    } else {
      slots::GetCollisionResult.Call(ctx, base, out_a, out_b);
      slots::OrientSegmentEnds.Call(ctx, base, out_a, out_b, dir);
    }
  } else {
    // With both sides blocked, the smaller hit fraction wins and a tie goes to the minus side.
    // With one side blocked, the other's fraction is still its initial 0 and is not compared.
    const bool minus = side_m && (!side_p || frac_m <= frac_p);
    copy_point(base, out_a, minus ? e3 : e1);
    copy_point(base, out_b, minus ? e4 : e2);
  }
  SetCollidable(ctx, base, chr, 1);
  ctx.r3.u64 = result;
}

// Places a point beside the obstacle end p, at distance length from it, so that the character's
// line to the point just touches the circle of that radius around p. If the way there is clear,
// the point is stored in the route state and 1 returned; on failure the state's points and flags
// stay as they were. The caller changes the mode.
TB_GUEST_FUNCTION(DetourSideProbe) {
  const uint32_t chr = ctx.r3.u32, p = ctx.r4.u32, side = ctx.r5.u32, q = ctx.r6.u32;
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t check = ctx.r8.u32, destination = ctx.r9.u32, state = ctx.r10.u32;
  auto& state_rec = View<RouteMoveState>(base, state);
  const float length = static_cast<float>(ctx.f1.f64), extra = static_cast<float>(ctx.f2.f64);
  const uint32_t mask = StackArgument(base, ctx, kDetourMaskPosition);
  const uint32_t store = StackArgument(base, ctx, kDetourStorePosition);
  GuestFrame frame(ctx, 16, kCorridorMaskPosition);
  const uint32_t n_point = frame.locals();
  const uint32_t pos = ch.position, c = pos + 12;
  auto& pr = View<PositionRecord>(base, pos);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  // Read p before the corridor probe runs, because p is also passed to that probe as an output.
  const Pt pp = load_point(base, p), pc = load_point(base, c);
  const float dx = pp.x - pc.x, dz = pp.z - pc.z;
  const float k = one / std::sqrt(dz * dz + dx * dx);
  const float ux = dx * k, uz = dz * k;
  // The cosine of the angle at p in a right triangle whose long side is the distance from
  // character to p. With the character at (0, 0), p at (0, 10) and length 5, it is 0.5, the angle
  // is 60 degrees and side 1 gives the point (4.33, 7.5).
  const float r = length * k;
  float a;
  if (!(r > one)) {
    a = slots::AngleFromCosine.Call(ctx, base, r);
  } else {
    // The character is nearer to p than length, so no such triangle exists and a fixed angle is
    // used.
    a = ImageFloat(base, kConst374C);
  }
  // Mirrors the point to the other side of the line to p: in the example above, 300 degrees gives
  // (-4.33, 7.5).
  if (side == 0 && !(a == zero)) a = ImageFloat(base, kFullTurnRadians) - a;
  const float cs = std::cos(a), sn = std::sin(a);
  const Pt n{pp.x + (sn * uz * length - cs * ux * length), pp.y, pp.z - (cs * uz * length + sn * ux * length)};
  store_point(base, n_point, n);

  // The corridor probe's first output is the side 1 end and its second the side 0 end. This order
  // puts the new obstacle's end for the same side into p, where a retry picks it up, and the
  // opposite end into q.
  const uint32_t first = side != 0 ? p : q, second = side != 0 ? q : p;
  if (corridor(ctx, base, slots::CorridorDetourTest, chr, c, pr.triangle, n_point, first, second, extra,
               ch.radius, mask) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Also asks for a clear second leg from the new point to the destination. Callers that pass
  // check as 0 may pass a destination of 0, since it is not used then.
  if (check != 0 &&
      slots::CharacterTwoLegClear.Call(ctx, base, chr, c, static_cast<uint32_t>(pr.triangle), n_point, destination, 0u,
                                       mask) ==
          0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Selector 0 replaces the waypoint at +4, any other value the steer point at +44. Each has its
  // own set flag.
  if (store == 0) {
    store_point(base, state + 4, n);
    state_rec.detour_set = 1;
  } else {
    store_point(base, state + 44, n);
    state_rec.steer_set = 1;
  }
  ctx.r3.u64 = 1;
}

// The destination's room (position 3) is the callers' and goes unread.
TB_GUEST_SIGNED_FUNCTION(CharacterMoveStep, uint32_t chr, uint32_t dest, uint32_t, uint32_t st) {
  // The state holds four points: the waypoint at +4, the last obstacle's ends at +16 and +28, and
  // the steer point at +44, which is what the character turns to. Modes 0 to 3 choose the
  // waypoint, 4 and 5 the steer point.
  auto& st_rec = View<RouteMoveState>(base, st);
  auto& ch = View<CharacterRecord>(base, chr);
  GuestFrame frame(ctx, 32, kSteerLastPosition);
  const uint32_t copy = frame.locals(), scratch = frame.locals() + 16;
  const uint32_t pos = ch.position, model = ch.model;
  auto& pr = View<PositionRecord>(base, pos);
  const uint32_t p = pos + 12;
  const uint32_t triangle = pr.triangle;
  const float radius = ch.radius;
  const uint8_t gait = ch.go_to.gait;
  const bool patrol = ch.action == kPatrolAction;
  const uint32_t mask = (ch.flags18 & kWideMaskFlag) != 0 ? kRouteMaskWide : kRouteMask;
  const uint32_t a = st + 16, b = st + 28;
  auto attempts = [&]() { return static_cast<int8_t>(st_rec.attempts); };
  auto count_attempt = [&]() {
    // The count is raised before the comparison, so after a reset to 0 the sixth failed call gives
    // up.
    st_rec.attempts = static_cast<uint8_t>(attempts() + 1);
    return attempts() >= kAttemptLimit;
  };

  // 1. One transition of the route state.
  const int8_t s = static_cast<int8_t>(st_rec.mode);
  // At most one mode is handled per call, which spreads the probing over several steps. The
  // character keeps turning toward the last steer point or waypoint meanwhile.
  switch (s) {
    case 0:
    case 2:
      copy_point(base, copy, dest);
      // The destination itself becomes the waypoint when the direct line is clear. Otherwise the
      // obstacle's ends are in a and b for the detour mode that follows, 1 after 0 and 3 after 2.
      if (corridor(ctx, base, slots::CorridorDetourTest, chr, p, triangle, copy, a, b, -radius, radius, kDirectMask)) {
        copy_point(base, st + 4, dest);
        st_rec.detour_set = 1;
        st_rec.mode = 4;
      } else {
        st_rec.mode = s == 0 ? 1 : 3;
        st_rec.attempts = 0;
      }
      break;
    case 1:
    case 3: {
      const float length = radius * ImageFloat(base, kProbeLengthFactor);
      const float zero = ImageFloat(base, kConstA80);
      // Mode 1 accepts only a detour point from which the destination can be reached. When its
      // attempts run out, mode 2 probes again and mode 3 drops that demand.
      const uint32_t check = s == 1 ? 1 : 0, to = s == 1 ? dest : 0;
      // The end at b is tried only if the one at a fails. The sides match the order in which the
      // ends are stored, a for side 1 and b for side 0.
      if (detour(ctx, base, chr, a, 1, scratch, check, to, st, length, zero, kDirectMask, 0) ||
          detour(ctx, base, chr, b, 0, scratch, check, to, st, length, zero, kDirectMask, 0)) {
        st_rec.mode = 4;
      } else if (count_attempt()) {
        if (s == 1) {
          st_rec.mode = 2;
        } else {
          // No detour was found either way, so the character heads straight for the destination
          // and the search starts over.
          st_rec.detour_set = 0;
          st_rec.steer_set = 0;
          copy_point(base, st + 4, dest);
          copy_point(base, st + 44, dest);
          st_rec.mode = 0;
        }
      }
      break;
    }
    case 4:
      // Checks the walk to the waypoint with the full route mask. If blocked, this refills a and b
      // with the ends that mode 5 steers around.
      if (corridor(ctx, base, slots::CharacterCorridorToWaypoint, chr, p, triangle, st + 4, a, b, -radius, radius,
                   mask)) {
        st_rec.steer_set = 1;
        st_rec.mode = 0;
        copy_point(base, st + 44, st + 4);
      } else {
        st_rec.mode = 5;
        st_rec.attempts = 0;
      }
      break;
    case 5: {
      const float length = radius * ImageFloat(base, kProbeLengthFactor);
      const float extra = length * ImageFloat(base, kConst3254);
      const Pt here = load_point(base, p);
      const float hw = heading_to(ctx, base, here, load_point(base, st + 4));
      // Prefers the end that needs the smaller turn away from the waypoint, with b winning a tie.
      // With the waypoint at 0 degrees, a at 30 and b at -20, b goes first.
      const float da = fold(base, hw - heading_to(ctx, base, here, load_point(base, a)));
      const float db = fold(base, hw - heading_to(ctx, base, here, load_point(base, b)));
      const bool b_first = db <= da;
      const uint32_t first = b_first ? b : a;
      const uint32_t first_side = b_first ? 0 : 1;
      bool found = detour(ctx, base, chr, first, first_side, scratch, 0, 0, st, length, extra, mask, 1) != 0;
      if (!found) {
        // Measured again rather than taken from da or db, because the failed probe may have
        // written a new end into first. Scratch received the opposite end.
        const float d1 = fold(base, hw - heading_to(ctx, base, here, load_point(base, first)));
        const float dq = fold(base, hw - heading_to(ctx, base, here, load_point(base, scratch)));
        // The opposite end is tried only if it lies strictly closer to the waypoint's heading.
        // Scratch can serve as both p and q because the probe loads p before writing either.
        if (!(d1 <= dq))
          found = detour(ctx, base, chr, scratch, 1 - first_side, scratch, 0, 0, st, length, extra, mask, 1) != 0;
      }
      if (found) {
        st_rec.mode = 0;
      } else if (count_attempt()) {
        // Dropping the steer point makes the character head for the waypoint again, through the
        // fallback right after the switch.
        st_rec.steer_set = 0;
        st_rec.mode = 0;
      }
      break;
    }
    default:
      break;
  }

  // 2. Without an explicit steer point the character heads for the waypoint.
  if (st_rec.steer_set == 0) copy_point(base, st + 44, st + 4);

  // 3 and 4. Doors and the walk animation, on one call in ten.
  const int32_t counter = static_cast<int32_t>(st_rec.counter);
  // The counter is only read here, and a count of 0 runs the check as well.
  if (counter % kDoorCheckPeriod == 0) {
    const Pt here = load_point(base, p), steer = load_point(base, st + 44);
    // The line runs to the steer point, not the destination, so only doors on the stretch being
    // walked are found. The hit is a position record, and its owner is the object.
    const uint32_t hit = slots::CollisionFirstThingOnLine.Call(ctx, base, triangle, here.x, here.z, steer.x, steer.z,
                                                               kDoorVolumeMask);
    uint32_t door = hit;
    uint32_t obj = 0;
    if (hit != 0) {
      obj = View<PositionRecord>(base, hit).owner;
      if ((View<ObjectRecord>(base, obj).exclusion & kNotADoorFlag) != 0) {
        door = 0;
      } else {
        const Pt d = load_point(base, hit + 12);
        const float ddx = d.x - here.x, ddy = d.y - here.y, ddz = d.z - here.z;
        const float d2 = ddx * ddx + (ddz * ddz + ddy * ddy);
        // Only a door nearer than the limit counts, height included. One exactly at the limit is
        // still ignored.
        if (!(d2 < ImageFloat(base, kConst4564))) door = 0;
      }
    }
    bool upkeep = true;
    if (door != 0) {
      ch.go_to.replan_timer = 0;
      slots::ObjectPairStep.Call(ctx, base, pos, obj);
      slots::ObjectStateRequestAi.Call(ctx, base, obj, 1);
      // With the flag clear, a walking character changes animation and upkeep is then skipped, so
      // the walk is not restarted on this call while the door is near. With the flag set, it keeps
      // walking.
      if ((ch.flags18 & kWideMaskFlag) == 0 && !is_standing(base, model)) {
        slots::CharacterAnimForAction.Call(ctx, base, chr, ImageFloat(base, kConst378C));
        ch.stamp204 = static_cast<int32_t>(Load32(base, kGameTime));
      }
      upkeep = (ch.flags18 & kWideMaskFlag) != 0;
    }
    if (upkeep) {
      // Upkeep acts only on a standing animation, so a walk already playing is not restarted.
      if (is_standing(base, model)) {
        if (patrol) {
          slots::CharacterStartPatrolWalk.Call(ctx, base, chr);
        } else {
          const int32_t body = static_cast<int8_t>(ch.body);
          slots::CharacterRandomAnim.Call(ctx, base, chr, static_cast<int32_t>(gait),
                                          Load8(base, kHeadVoiceTable + kBodyModelEntrySize * static_cast<uint32_t>(body)));
        }
      }
      // The flag lasts as long as a near door is found. The mask was chosen at the start of this
      // call, so clearing the flag narrows the probes only from the next call on.
      if (door == 0) ch.flags18 &= ~kWideMaskFlag;
    }
  }

  // 5. Turning, and the walk's speed by whether the character still turns.
  if (patrol) {
    // Patrol turns by its own settings and returns before the speed ramp, leaving the animation
    // speed alone.
    slots::CharacterTurnToPoint.Call(ctx, base, chr, st + 44, 0, chr + 124);
    return;
  }
  slots::CharacterTurnToPoint.Call(ctx, base, chr, st + 44, static_cast<int32_t>(gait), chr + 160);
  // Read after the turn call so that it reflects this step's turning.
  const bool turning = !(ch.turn_rate == ImageFloat(base, kConstA80));
  // Holds the image address of a speed constant, not the speed itself. It stays 0 for gaits other
  // than 1 and 2, and the animation speed is then left unchanged.
  uint32_t speed = 0;
  if (gait == 2) {
    // Turning takes precedence over the fast run flag, so a fast runner also gets the turning
    // speed until it faces its point.
    speed = turning ? kConst3264 : (ch.flags20 & kFastRunFlag) != 0 ? kConst4548 : kImageHalf;
  } else if (gait == 1) {
    speed = turning ? kConst3894 : kImageHalf;
  }
  if (speed != 0) {
    slots::AnimRampSpeed.Call(ctx, base, model, ImageFloat(base, speed), ImageFloat(base, kConstA80));
  }
}
