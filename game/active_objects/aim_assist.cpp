// Aim assistance: the armed character or other player that the current
// player aims nearest to among this pass's drawn things, handed with its
// screen point to the player's aim help.
#include <cmath>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "active_objects/collision_calls.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "active_objects/aim_assist.h"
#include "active_objects/aim_targets.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Rates the drawn things that can be aimed at and offers the best one to the player's aim targets.
// AimAssistStep walks the gathered list from its end, filters it with is_candidate, has
// character_aim_point fill a centre and extents in its frame, and hands those to AimTargetRating.
// The rating projects them to the screen, compares them with a window of the view and then tests
// the line of sight. Floats travel in ctx.f1, which other calls overwrite, so results are read at
// once and answers are set last.
constexpr uint32_t kAimWindowTop = kUnplacedBase + 0xE030;     // placeholder image floats: the aim window
constexpr uint32_t kAimWindowBottom = kUnplacedBase + 0xE034;  // as shares of the view rectangle
constexpr uint32_t kAimWindowLeft = kUnplacedBase + 0xE038;
constexpr uint32_t kAimWindowRight = kUnplacedBase + 0xE03C;
constexpr uint32_t kAimTolerance = kUnplacedBase + 0xE040;
// The best rating starts here and must be strictly beaten, so a thing rated exactly at the floor
// is not chosen.
constexpr uint32_t kAimRatingFloor = kUnplacedBase + 0xE044;
// AimTargetRating checks everything from kAimWindowTop to the end of this float as one block of 28
// bytes, so the seven addresses must stay adjacent.
constexpr uint32_t kAimRejected = kUnplacedBase + 0xE048;
constexpr uint32_t kAimLineKinds = 19;

inline constexpr uint32_t kThingDrawList = kGatheredPositions;
// The word at this address holds the end of the list, while kThingDrawList is itself the address
// of the first entry; the two being equal means an empty list.
inline constexpr uint32_t kThingDrawListEnd = kGatheredEnd;

template <typename Sig>
float call_float(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot) {
  return static_cast<float>(slot.Call(ctx, base));
}

struct ViewRect {
  float w, h, x0, y0;
};
ViewRect view_rect(PPCContext& ctx, uint8_t* base) {
  return {call_float(ctx, base, slots::CurrentPlayerFloat4424), call_float(ctx, base, slots::CurrentPlayerFloat4428),
          call_float(ctx, base, slots::CurrentPlayerFloat4432), call_float(ctx, base, slots::CurrentPlayerFloat4436)};
}

void tell_target(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t target, float value) {
  // Set directly before the call, because the callee takes its float argument from f1.
  ctx.f1.f64 = value;
  CallGuest(ctx, base, slot, {target});
}

// Offers target 0 to both aims. It obeys the same hold as a real target, so a kept target stays
// until its hold has run out, and each offer also counts that hold down.
void tell_no_target(PPCContext& ctx, uint8_t* base) {
  tell_target(ctx, base, slots::AimTargetVertical, 0, ImageFloat(base, kConstA80));
  tell_target(ctx, base, slots::AimTargetHorizontal, 0, ImageFloat(base, kConstA80));
}

// A character, or another player's body, with something in a hand.
bool is_candidate(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  const auto& p = View<PositionRecord>(base, thing);
  if (p.type == kThingPlayerBody) {
    if (p.owner.get() == 0) return false;
    if (static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base, thing)) ==
        static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)))
      return false;
  } else if (p.type != kThingCharacter) {
    return false;
  }
  const uint32_t owner = p.owner.get();
  return StageObjectsCallsUp().character_held_item.Call(ctx, base, owner, 0u) != 0 ||
         StageObjectsCallsUp().character_held_item.Call(ctx, base, owner, 1u) != 0;
}

struct Screen {
  float x, y;
};
Screen project(PPCContext& ctx, uint8_t* base, uint32_t scratch, float x, float y, float z) {
  auto& point = View<Vec3>(base, scratch);
  point.x = x;
  point.y = y;
  point.z = z;
  slots::ViewPointToScreen.Call(ctx, base, scratch, scratch + 12);
  const auto& shown = View<Vec2>(base, scratch + 12);
  // Returned by value, so the next projection can reuse the same scratch.
  return {shown.x, shown.y};
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(AimAssistStep) {
  if (slots::AimAssistOptionA.Call(ctx, base) == 0 || Load32(base, kThingDrawListEnd) == kThingDrawList) {
    tell_no_target(ctx, base);
    return;
  }
  GuestFrame frame(ctx, 64);
  // The frame holds the centre (12 bytes), the x and y extents (8 each) and the screen point the
  // rating writes.
  const uint32_t p = frame.locals(), q = p + 12, r = p + 20, out = p + 28;
  auto& out_v = View<Vec3>(base, out);
  uint32_t best = 0;
  float best_rating = ImageFloat(base, kAimRatingFloor), best_x = 0, best_y = 0;
  const float unit = ImageFloat(base, kConstAD8);
  for (uint32_t at = Load32(base, kThingDrawListEnd); at > kThingDrawList;) {
    at -= 4;
    const uint32_t thing = Load32(base, at);
    if (thing == 0 || !is_candidate(ctx, base, thing)) continue;
    if (ActiveObjectsCallsUp().character_aim_point.Call(ctx, base, thing, p, q, r) == 0) continue;
    CallGuest(ctx, base, slots::AimTargetRating, {thing, p, q, r, out});
    const float rating = static_cast<float>(ctx.f1.f64);
    // A tie keeps the thing met first, which is the one nearer the end of the list.
    if (rating > best_rating) {
      best = thing;
      best_rating = rating;
      best_x = out_v.x;
      best_y = out_v.y;
    }
    // The rating is the unit less a penalty, so nothing further down the list could beat this one.
    if (rating >= unit) break;
  }
  if (best == 0) {
    tell_no_target(ctx, base);
    return;
  }
  const ViewRect v = view_rect(ctx, base);
  const float half = ImageFloat(base, kImageHalf);
  // Maps the height within the view to a signed share around its middle. Taking half as 0.5 and
  // unit as 1, a view 720 high that starts at 0 turns y = 180 into 180 / 360 - 1 = -0.5.
  tell_target(ctx, base, slots::AimTargetVertical, best, (best_y - v.y0) / (half * v.h) - unit);
  // The rating writes out.x only when this same test passes, so best_x has a meaning only here.
  if (slots::ObjectPlayerTestB.Call(ctx, base) != 0)
    tell_target(ctx, base, slots::AimTargetHorizontal, best, (best_x - v.x0) / (v.w * half) - unit);
}

TB_GUEST_FUNCTION(AimTargetRating) {
  const uint32_t thing = ctx.r3.u32, pp = ctx.r4.u32, qq = ctx.r5.u32, rr = ctx.r6.u32, out = ctx.r7.u32;
  auto& out_v = View<Vec3>(base, out);
  GuestFrame frame(ctx, 48, characters_detail::kLineTestLastPosition);
  const uint32_t scratch = frame.locals(), ground = scratch + 24;
  const ViewRect v = view_rect(ctx, base);
  const float half = ImageFloat(base, kImageHalf), unit = ImageFloat(base, kConstAD8);
  const float yt = v.y0 + ImageFloat(base, kAimWindowTop) * v.h, yb = v.y0 + ImageFloat(base, kAimWindowBottom) * v.h;
  const float xl = v.x0 + ImageFloat(base, kAimWindowLeft) * v.w, xr = v.x0 + ImageFloat(base, kAimWindowRight) * v.w;
  const float cx = v.x0 + v.w * half;
  const float rejected = ImageFloat(base, kAimRejected);
  auto answer = [&](float rating) { ctx.f1.f64 = rating; };
  // Without its window the aim help rates every thing as rejected (at the
  // rating floor, so none is taken).
  if (UnplacedDataMissing(base, kAimWindowTop, kAimRejected + 4 - kAimWindowTop,
                          "kAimWindowTop, kAimWindowBottom, kAimWindowLeft, kAimWindowRight, kAimTolerance, "
                          "kAimRatingFloor, kAimRejected",
                          "the auto-aim takes no target"))
    return answer(rejected);

  const auto& centre = View<Vec3>(base, pp);
  // xs holds the left and right x of the thing; ys holds the lower y first and the upper y second.
  const auto &xs = View<Vec2>(base, qq), &ys = View<Vec2>(base, rr);
  const float px = centre.x, py = centre.y, pz = centre.z;
  const Screen c = project(ctx, base, scratch, px, py, pz);
  const Screen l = project(ctx, base, scratch, xs.x, py, pz);
  const Screen rt = project(ctx, base, scratch, xs.y, py, pz);
  const Screen u = project(ctx, base, scratch, px, ys.y, pz);
  const Screen d = project(ctx, base, scratch, px, ys.x, pz);
  // An overlap with the window is enough: the lower edge is not above its top and the upper edge
  // not below its bottom. Written as a negated test, it also rejects values that are not numbers.
  if (!(d.y >= yt && u.y <= yb)) return answer(rejected);

  // Rounded outwards, so a thing narrower than a pixel still has some width.
  const float left = std::floor(l.x), right = std::ceil(rt.x);
  const bool sideways = slots::ObjectPlayerTestB.Call(ctx, base) != 0;
  float t = ImageFloat(base, kConstA80);
  if (sideways) {
    if (!(left <= xr && xl <= right)) return answer(rejected);
    // The reach grows with the width on screen. With left 100, right 140 and a tolerance of 1, t
    // is 40 and the view's centre must lie between 80 and 160, before the single player's factor.
    t = ImageFloat(base, kAimTolerance) * (right - left);
    if (slots::CountPlayers.Call(ctx, base) == 1) t *= LoadF32(base, kWorldFactor);
    const float mid = (left + right) * half;
    if (!(mid - t <= cx && cx <= mid + t)) return answer(rejected);
    if (!(xl <= c.x && c.x <= xr)) return answer(rejected);
  } else {
    slots::GetCurrentPlayerFloats4256.Call(ctx, base, scratch, scratch + 4);
    const float aim_x = LoadF32(base, scratch);
    // Without sideways help the player's own aim must already lie across the thing.
    if (!(left <= aim_x && aim_x <= right)) return answer(rejected);
  }

  // Line of sight from the player's body, which must not meet itself.
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const auto& b = View<PositionRecord>(base, body);
  const auto& target = View<PositionRecord>(base, thing);
  // A copy of the body's triangle: the line test moves it along, and where it ends is compared
  // with the target's triangle below.
  Store32(base, ground, b.triangle.get());
  slots::PlayerEyeLevel.Call(ctx, base, CurrentPlayerAddress(base));
  const float eye = static_cast<float>(ctx.f1.f64);
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 0u);
  const bool clear = characters_detail::LineTest(ctx, base, ground, b.x.get(), b.z.get(), target.x.get(),
                                                 target.z.get(), {eye, eye}, kAimLineKinds) != 0;
  const bool visible = clear && Load32(base, ground) == target.triangle.get();
  // The body is switched on again before the rejection can return, as it would otherwise stay
  // disabled.
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 1u);
  if (!visible) return answer(rejected);

  // The centre may lie outside the window when only an edge overlaps it, so the aim height is held
  // inside.
  out_v.y = std::fmin(std::fmax(c.y, yt), yb);
  if (sideways) out_v.x = std::fmin(std::fmax(c.x, xl), xr);
  if (left <= cx && cx <= right) return answer(unit);
  // The distance from the view's centre to the nearer edge lowers the rating. With right 140,
  // centre 150 and t 40, the rating is 1 - 10 / 40 = 0.75 for a unit of 1.
  const float off = cx < left ? left - cx : cx - right;
  answer(unit - off / t);
}
