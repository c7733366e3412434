// The current player's view matrices for the frame: one relative to the
// origin of the player's area (scaled), the eye-point pair, the clamped
// combined matrix, and the pointer words the render code reads.
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_view/game_view.h"
#include "player_control/player_control.h"
#include "player_control/view_matrices.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "world_geometry/room_data.h"
#include "active_objects/upper_calls.h"

using namespace tb;
namespace {

// Builds the current player's view matrices from an eye point, a direction and an up vector. The
// area's origin is looked up first, since one matrix is taken relative to it; two more use the eye
// point unchanged. The relative matrix is combined with another one and clamped, then all results
// are stored in the player record and their addresses published through the player's pointer
// words. The origin is finally rotated by the published eye matrix. These offsets give the guest
// addresses within the player record that the matrix routines write to.
constexpr uint32_t kAreaView = offsetof(PlayerRecord, area_view), kAreaViewCopy = offsetof(PlayerRecord, area_view_copy);
constexpr uint32_t kEyeView = offsetof(PlayerRecord, eye_view), kEyeViewAlt = offsetof(PlayerRecord, eye_view_alt);
constexpr uint32_t kClampedView = offsetof(PlayerRecord, clamped_view);
constexpr uint32_t kViewOrigin = offsetof(PlayerRecord, view_origin);
constexpr uint32_t kViewOriginRotated = offsetof(PlayerRecord, view_origin_rotated);

// The eye is passed in as host floats because one caller shifts and scales it first, while
// direction and up are read from guest memory at each call and must stay unchanged between the
// three calls.
void look_at(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t out, const float e[3],
             uint32_t d, uint32_t u) {
  const auto& along = View<Vec3>(base, d);
  const auto& up = View<Vec3>(base, u);
  CallWithFloats(ctx, base, slot, {out}, {e[0], e[1], e[2], along.x, along.y, along.z, up.x, up.y, up.z});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerWord4420, int32_t arg1) { CurrentPlayerRecord(base).view_area_index = arg1; }

TB_GUEST_SIGNED_FUNCTION(ViewMatrixNodeStep, uint32_t arg1) {
  // Only the low byte counts as the area number, so 0x105 means area 5.
  const uint32_t area = arg1 & 0xFF;
  const uint32_t player = CurrentPlayerAddress(base);
  slots::RoomPositionScaled.Call(ctx, base, area, player + kViewOrigin);
  const float scale = LoadF32(base, kStageScale);
  auto& pl = View<PlayerRecord>(base, player);
  // Depends on the call above having just written view_origin into the player record; the unscaled
  // origin is kept for ViewMatrixBuild.
  for (uint32_t i = 0; i < 3; ++i) pl.view_origin_scaled[i] = pl.view_origin[i] * scale;
  slots::SetCurrentPlayerWord4420.Call(ctx, base, static_cast<int32_t>(area));
}

TB_GUEST_SIGNED_FUNCTION(ViewMatrixBuild, uint32_t eye, uint32_t direction, uint32_t up) {
  auto& eye_v = View<Vec3>(base, eye);
  uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  // In view mode 1 a nonzero word180 replaces the view's floor triangle. Either way the byte at
  // offset 3 of the record gives the area.
  const uint32_t room = static_cast<int32_t>(pl.view_mode_word.get()) == 1 && pl.word180 != 0 ? pl.word180 : pl.view_floor_triangle;
  // Must run before the eye is made relative below, or the origin of the previous area would be
  // subtracted.
  slots::ViewMatrixNodeStep.Call(ctx, base, Load8(base, room + 3));

  player = CurrentPlayerAddress(base);
  auto& table = View<PlayerRecord>(base, player).view_matrix_table;
  table[0] = player + kAreaView;
  table[1] = player + kAreaViewCopy;
  table[2] = player + kEyeView;
  table[3] = player + kEyeViewAlt;
  const float scale = LoadF32(base, kViewScale);
  const float e[3] = {eye_v.x, eye_v.y, eye_v.z};
  // Distances from the area's origin keep the numbers small: an eye at 1100 with origin 1000 and
  // scale 0.5 becomes 50.
  const float r[3] = {(e[0] - pl.view_origin[0]) * scale, (e[1] - pl.view_origin[1]) * scale, (e[2] - pl.view_origin[2]) * scale};

  // Room for two 64-byte matrices: v0 for the area-relative view and pv for its product. Both are
  // gone when the frame ends, so they are copied into the record.
  GuestFrame frame(ctx, 128);
  const uint32_t v0 = frame.locals(), pv = v0 + 64;
  look_at(ctx, base, slots::MatrixLookAtFloats, v0, r, direction, up);
  look_at(ctx, base, slots::MatrixLookAtFloats, player + kEyeView, e, direction, up);
  look_at(ctx, base, slots::MatrixLookAtFloatsAlt, player + kEyeViewAlt, e, direction, up);

  const uint32_t further = slots::CurrentPlayerWord4500.Call(ctx, base);
  slots::MatrixMultiplyAlt.Call(ctx, base, further, v0, pv);
  const float high = ImageFloat(base, kClampHigh), low = ImageFloat(base, kClampLow);
  // Limits each of the 16 elements on its own, so a clamped matrix is no longer the exact product.
  // A NaN fails both tests and passes through.
  for (uint32_t i = 0; i < 16; ++i) {
    const float v = LoadF32(base, pv + 4 * i);
    if (v > high) StoreF32(base, pv + 4 * i, high);
    else if (v < low) StoreF32(base, pv + 4 * i, low);
  }
  player = CurrentPlayerAddress(base);
  slots::MatrixCopyTo.Call(ctx, base, pv, player + kClampedView);
  slots::CurrentPlayerSetWord4504.Call(ctx, base, player + kClampedView);
  slots::MatrixCopyTo.Call(ctx, base, v0, player + kAreaView);
  // The second copy is taken from the stored first one, giving the two pointer words separate
  // matrices with equal contents.
  slots::MatrixCopyTo.Call(ctx, base, player + kAreaView, player + kAreaViewCopy);
  slots::CurrentPlayerSetWord4480.Call(ctx, base, player + kAreaView);
  slots::CurrentPlayerSetWord4476.Call(ctx, base, player + kAreaViewCopy);
  slots::CurrentPlayerSetWord4484.Call(ctx, base, player + kEyeView);
  slots::CurrentPlayerSetWord4492.Call(ctx, base, player + kEyeViewAlt);
  TB_CALL(ComputePlayerViewData);

  auto& now = CurrentPlayerRecord(base);
  // Copied first because the rotation works on this copy, leaving view_origin itself unrotated.
  for (uint32_t i = 0; i < 3; ++i) now.view_origin_rotated[i] = now.view_origin[i];
  // Reads back the pointer word set to the eye view above, so this has to stay after that call.
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::MatrixRotateVector.Call(ctx, base, view, CurrentPlayerAddress(base) + kViewOriginRotated);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_view_matrix_build{tb::ActiveObjectsCallsUp().view_matrix_build,
                                                  tb::slots::ViewMatrixBuild};
}  // namespace
