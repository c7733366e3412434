// The engage test of AI command 0x11, the watcher notice spread over frames
// and the point a character has reached along its current straight move.
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

constexpr uint8_t kMovingStraight = 6;

// Squared distance, to be compared with squared limits so that no root is needed. The terms are
// added as y, z, x; float addition rounds at each step, so another order can change the last bits.
float distance_sq(const PositionRecord& a, const PositionRecord& b) {
  const float dx = a.x.get() - b.x.get(), dy = a.y.get() - b.y.get(), dz = a.z.get() - b.z.get();
  return dy * dy + dz * dz + dx * dx;
}

bool resumes_scan(int8_t action) { return action == 4 || action == 6; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AiCommand11Step, uint32_t chr) {
  const auto& rec = View<CharacterRecord>(base, chr);
  const int8_t action = rec.action;
  if (action == 4 || action == 5 || action == 7 || (action == 6 && (rec.flags20.get() & 0x200) == 0)) {
    return 0;
  }
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  // Hand 1 is asked only when hand 0 answers 0; one nonzero answer is enough to go on.
  if (slots::CharacterHeldItemUse.Call(ctx, base, chr, 0u) == 0 &&
      slots::CharacterHeldItemUse.Call(ctx, base, chr, 1u) == 0) {
    return 0;
  }
  // The unsigned subtraction wraps, so the age stays right when the clock passes its top: time 5
  // and stamp 0xFFFFFFFB give 10.
  const int32_t since = static_cast<int32_t>(static_cast<uint32_t>(Load32(base, kGameTime)) -
                                             static_cast<uint32_t>(rec.stamp200.get()));
  if (since <= kEngageQuietTicks) {
    return 0;
  }
  const float d2 = distance_sq(View<PositionRecord>(base, body), View<PositionRecord>(base, rec.position.get()));
  if (Load32(base, kEngageDistanceSq) == 0)
    NoteUnplacedZero(kEngageDistanceSq, "kEngageDistanceSq", "guards engage the player from any distance");
  // A character nearer than the limit returns here; one at or beyond it attacks. A limit of zero
  // stops nobody, since a sum of squares is not below zero.
  if (ImageFloat(base, kEngageDistanceSq) > d2) {
    return 0;
  }
  slots::CharacterStartAttackInPlace.Call(ctx, base, chr, 0u);
  return 1;
}

// Actions 4 and 6 carry on from the slot index saved by the last call, so a long scan is spread
// out; once the index reaches the slot count, later calls test nobody until it is set back. Other
// actions start at slot 0 on every call and save nothing.
TB_GUEST_SIGNED_FUNCTION(CharacterNotifyWatchers, uint32_t chr, uint32_t kind) {
  const int32_t n = static_cast<int32_t>(slots::CharacterSlotCount.Call(ctx, base));
  auto& rec = View<CharacterRecord>(base, chr);
  const bool resume = resumes_scan(rec.action);
  int32_t i = resume ? static_cast<int32_t>(rec.fall.watcher_index) : 0;
  int32_t tests = 0;
  const uint32_t own_position = rec.position.get();
  while (i < n && tests < kWatcherTestsPerCall) {
    const uint32_t other = CharacterSlotAddress(base, i);
    const auto& watcher = View<CharacterRecord>(base, other);
    if (watcher.model.get() != 0) {
      const float d2 = distance_sq(View<PositionRecord>(base, watcher.position.get()),
                                   View<PositionRecord>(base, own_position));
      if (d2 < ImageFloat(base, kConst3C64)) {
        // Only sight tests count towards the limit; empty slots and watchers out of range are
        // stepped over without using it up.
        ++tests;
        const uint32_t triangle = View<PositionRecord>(base, own_position).triangle.get();
        if (CallGuest(ctx, base, slots::CharacterCanSeePoint, {other, own_position + 12, triangle}) != 0) {
          View<CharacterRecord>(base, other).noticed[kind == 0 ? 0 : 1] = rec.id.get();
        }
      }
    }
    ++i;
  }
  if (resume) rec.fall.watcher_index = static_cast<uint32_t>(i);
}

TB_GUEST_SIGNED_FUNCTION(CharacterTravelPoint, uint32_t chr, uint32_t out) {
  const auto& rec = View<CharacterRecord>(base, chr);
  const auto& pos = View<PositionRecord>(base, rec.position.get());
  const float p[3] = {pos.x.get(), pos.y.get(), pos.z.get()};
  GuestFrame frame(ctx, 32);
  uint32_t target = 0;
  float progress = 0, total = 0;
  if (rec.action == 14 && rec.patrol.route.mode == kMovingStraight) {
    target = slots::CharacterRoutePad.Call(ctx, base, chr);
    progress = rec.patrol.route.walked, total = rec.patrol.route.length;
  } else if (rec.action == 15 && rec.go_to.route_state.mode == kMovingStraight) {
    target = frame.locals();
    slots::CharacterWaypointTarget.Call(ctx, base, chr, target, frame.locals() + 16);
    progress = rec.go_to.route_state.walked, total = rec.go_to.route_state.length;
  } else {
    for (unsigned k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, p[k]);
    return;
  }
  // With 2 walked of 8, t is 0.25, and a coordinate going from 10 to 30 gives 15. A walked
  // distance equal to or past the length takes the other branch, which yields the target itself
  // and avoids dividing zero by zero.
  if (total > progress) {
    const float t = progress / total;
    for (unsigned k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, p[k] + (LoadF32(base, target + 4 * k) - p[k]) * t);
  } else {
    for (unsigned k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, LoadF32(base, target + 4 * k));
  }
}
