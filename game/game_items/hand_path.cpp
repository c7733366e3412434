// Hand matrices from keyframed paths and from the stage's pose preset.
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_items/items.h"

namespace {

using namespace tb;
using namespace tb::items;

uint32_t entry_address(uint32_t path, uint32_t k) { return path + sizeof(HandPathEntry) * k; }
uint32_t position_of(uint32_t entry) { return entry + offsetof(HandPathEntry, position); }
uint32_t angles_of(uint32_t entry) { return entry + offsetof(HandPathEntry, angles); }

// Rotation from the entry's angles, translation from its position.
void pose_from_entry(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t out) {
  slots::MatrixFromEulerAngles.Call(ctx, base, angles_of(entry), out);
  slots::MatrixSetTranslation.Call(ctx, base, position_of(entry), out);
}

}  // namespace

// The time takes the second argument position: the matrix and the mirror
// flag follow in the third and fourth.
TB_GUEST_SIGNED_FUNCTION(EvaluateHandPath, uint32_t path, float t, uint32_t out, uint32_t mirror) {
  auto entry = [&](uint32_t k) -> const HandPathEntry& {
    return View<HandPathEntry>(base, entry_address(path, k));
  };
  auto ends_at = [&](uint32_t k) { return (entry(k).flags & kHandPathEnd) != 0; };

  // Entry 0 only shapes the first segment. The end bit is looked for two
  // entries ahead, so the last two entries are control points as well.
  uint32_t k = 1;
  if (!(t < entry(1).duration)) {
    do {
      t = t - entry(k).duration;
      ++k;
    } while (!ends_at(k + 2) && !(entry(k).duration > t));
  }
  if (ends_at(k + 2)) {
    pose_from_entry(ctx, base, entry_address(path, k), out);
    return 0;
  }

  const float s = t / entry(k).duration;
  const float tension = entry(k).tension;
  GuestFrame frame(ctx, 4 * 16 + 16 + 16);
  uint32_t q[4];
  for (uint32_t i = 0; i < 4; ++i) {
    q[i] = frame.locals() + 16 * i;
    slots::MatrixFromEulerAnglesAlt.Call(ctx, base, angles_of(entry_address(path, k - 1 + i)), q[i]);
  }
  const uint32_t rotation = frame.locals() + 64;
  const uint32_t position = frame.locals() + 80;
  slots::QuaternionBlendLinear.Call(ctx, base, q[1], q[2]);
  slots::QuaternionBlendLinear.Call(ctx, base, q[2], q[3]);
  slots::QuaternionBlendLinear.Call(ctx, base, q[1], q[0]);
  // Each float takes an argument position of its own: the out words follow
  // in r8 and r9.
  slots::QuaternionSquadFromKeys.Call(ctx, base, q[0], q[1], q[2], q[3], 0u, rotation, s);
  slots::Vec3CardinalSpline.Call(ctx, base, position_of(entry_address(path, k - 1)),
                                 position_of(entry_address(path, k)),
                                 position_of(entry_address(path, k + 1)), position_of(entry_address(path, k + 2)), s,
                                 tension, position);

  if (mirror == 1) {
    // Mirrored in x: with w and x negated the rotation turns the other way
    // about y and z.
    auto& p = View<Vec3>(base, position);
    auto& r = View<Quaternion>(base, rotation);
    p.x = -p.x;
    r.w = -r.w;
    r.x = -r.x;
  }
  slots::MatrixFromQuaternion.Call(ctx, base, rotation, out);
  slots::MatrixSetTranslation.Call(ctx, base, position, out);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ApplyHandPosePreset) {
  if (Load32(base, kHandPosePending) == 0) return;
  const uint32_t player = CurrentPlayer(base);
  Hand(base, player, 0).pose_active = 1;
  const uint32_t entry = entry_address(kSwingBUpgraded, Load32(base, kMatrixWordB));
  pose_from_entry(ctx, base, entry, HandBlockAddress(player, 0) + offsetof(HandBlock, pose));
  Store32(base, kHandPosePending, 0);
}
