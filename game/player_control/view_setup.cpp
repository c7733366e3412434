// The current player's camera for a render pass: the fixed camera of a view
// mode or the player's own eyes, the view matrices, and the elevation and
// heading of the aim direction that later steps of the frame read.
#include <cmath>

#include "core_matrix/matrix.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/view_setup.h"
#include "player_control/scene_steps.h"
#include "player_control/view_matrices.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// The called routine leaves its answer as a double in f1, and it is narrowed to float before any
// arithmetic uses it.
float Angle(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerViewSetupPass) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  const float zero = ImageFloat(base, kViewZero), unit = ImageFloat(base, kViewUnit);
  GuestFrame frame(ctx, 48);
  const uint32_t eye = frame.locals(), dir = eye + 12, up = eye + 24;
  float e[3], d[3], u[3];
  // In a fixed view the direction is target minus eye and is not normalised: eye (1, 2, 3) with
  // target (1, 2, 8) gives (0, 0, 5).
  if (p().view_mode_word != 0) {
    for (int i = 0; i < 3; ++i) {
      e[i] = p().fixed_eye[i];
      d[i] = p().fixed_target[i] - e[i];
      u[i] = p().fixed_up[i];
    }
  } else {
    slots::SetSceneRangeWord.Call(ctx, base, zero);
    for (int i = 0; i < 3; ++i) {
      e[i] = p().view_eye[i];
      d[i] = p().view_direction[i];
      u[i] = p().view_up[i];
    }
  }
  // An all-zero vector gives no orientation to build a matrix from, so the direction falls back to
  // +X and the up vector to +Y, two axes that are not parallel.
  if (d[0] == zero && d[1] == zero && d[2] == zero) d[0] = unit;
  if (u[0] == zero && u[1] == zero && u[2] == zero) u[1] = unit;
  for (int i = 0; i < 3; ++i) {
    StoreF32(base, eye + 4 * i, e[i]);
    StoreF32(base, dir + 4 * i, d[i]);
    StoreF32(base, up + 4 * i, u[i]);
  }
  slots::ViewMatrixBuild.Call(ctx, base, eye, dir, up);
  // The aim is read back from the eye's slot below, so after this call only e still holds the eye.
  CallGuest(ctx, base, slots::AimRayFromScreenPoint, {dir, eye});
  const auto& aim = View<Vec3>(base, eye);
  const float dx = aim.x, dy = aim.y, dz = aim.z;
  const float wrap = ImageFloat(base, kAngleWrapThreshold), turn = ImageFloat(base, kFullTurnRadians);
  if (Load32(base, kAngleWrapThreshold) == 0)
    NoteUnplacedZero(kAngleWrapThreshold, "kAngleWrapThreshold",
                     "the aim angles at or below 0 take a full turn less: the same directions");
  // The second argument is the horizontal length, so it is never negative.
  float elevation = Angle(ctx, base, dy, std::sqrt(dx * dx + dz * dz)) + ImageFloat(base, kDegreesToRadians) * p().pitch;
  // The negated test also wraps an angle equal to the threshold.
  if (!(elevation > wrap)) elevation -= turn;
  p().aim_elevation = elevation;
  // Both horizontal parts are negated, so an aim of (0, 0, -1) is measured as s = 0, c = 1.
  float heading = Angle(ctx, base, -dx, -dz);
  if (!(heading > wrap)) heading -= turn;
  p().aim_heading = heading;
}
