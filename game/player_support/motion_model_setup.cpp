// The motion model of the current player, built once per stage: fresh view
// state, the measured root travel of both motion animations, the reference
// pose's part heights and the first motion animation playing.
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "player_control/player_frame.h"
#include "player_control/view_steps.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "scene/scene.h"
#include "characters/characters.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Stride of one kMotionTable entry. As used here, word 0 is the animation, the floats at +4 and +8
// are its first and end frames, and the float at +12 is filled in by the stage setup with the
// forward travel per frame.
constexpr uint32_t kMotionEntryBytes = 24;
constexpr uint32_t kChannelWorkArea = 0x8272AD18;

}  // namespace

// Sums the three root channels over the frames from `first` up to but not including `end`: 3 and 6
// add frames 3, 4 and 5. The totals are cleared before the loop, so an empty or reversed range
// leaves three zeros in `out`.
TB_GUEST_SIGNED_FUNCTION(AnimRootTravel, uint32_t animation, int32_t first, int32_t end, uint32_t out) {
  for (uint32_t i = 0; i < 3; ++i) Store32(base, out + 4 * i, 0);
  GuestFrame frame(ctx, 16);
  const uint32_t v = frame.locals();
  for (int32_t f = first; f < end; ++f) {
    slots::AnimChannelValue.Call(ctx, base, static_cast<uint32_t>(0), static_cast<uint32_t>(0), kChannelWorkArea,
                                 animation, static_cast<uint32_t>(f), v);
    for (uint32_t i = 0; i < 3; ++i) {
      // The channel values are signed halfwords, so 0xFFFF must add -1 and not 65535. The sum is
      // kept unsigned, where a negative step simply wraps to the right two's complement total.
      const int32_t add = static_cast<int16_t>(Load16(base, v + 2 * i));
      Store32(base, out + 4 * i, Load32(base, out + 4 * i) + static_cast<uint32_t>(add));
    }
  }
}

// Order matters here: the model is initialised first, the standing pose is then evaluated to
// measure part heights, and only after that does the motion animation replace it.
TB_GUEST_SIGNED_FUNCTION(PlayerModelStageSetup) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float scale = ImageFloat(base, kConst3760), speed = ImageFloat(base, tb::kImageHalf);
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t model = player + 1728;
  slots::AnimatedModelInit.Call(ctx, base, model, kStageDefaultsWord, player + 1916);
  slots::StoreFloatAt20.Call(ctx, base, model, scale);
  slots::AnimRampTimeRate.Call(ctx, base, model, one, zero);
  for (uint32_t m = 0; m < 4; ++m) slots::MatrixIdentity.Call(ctx, base, player + 2048 + 64 * m);

  auto& plr = View<PlayerRecord>(base, player);
  auto& pl = View<PlayerRecord>(base, player);
  pl.offset_restart = 1;
  pl.smoothing_restart = 1;
  pl.word1548 = 1;
  pl.motion_anim = 0;
  pl.view_smoothing = ImageFloat(base, 0x82003884);
  plr.moving_ticks = 0;
  plr.bob_scale = one;
  plr.bob_scale_x = one;
  for (be<float>* v : {pl.root_motion, pl.smoothed_vectors[0], pl.smoothed_vectors[1], pl.offset_accum,
                       pl.model_offset_copy, pl.model_offset})
    for (uint32_t i = 0; i < 3; ++i) v[i] = zero;
  // The accumulators start on the forward (0, 0, k) and up (0, k, 0).
  const float start = ImageFloat(base, 0x82003888);
  for (uint32_t i = 0; i < 3; ++i) {
    pl.vector_accum[0][i] = i == 2 ? start : zero;
    pl.vector_accum[1][i] = i == 1 ? start : zero;
  }
  pl.base_eye_height = zero;
  pl.idle_drift_phase = zero;
  // Both slots get the same unit forward and up vectors, so neither holds values left from an
  // earlier stage.
  for (uint32_t s = 0; s < 2; ++s) {
    for (uint32_t i = 0; i < 3; ++i) {
      pl.idle_forward[s][i] = i == 2 ? one : zero;
      pl.idle_up[s][i] = i == 1 ? one : zero;
    }
  }
  plr.idle_target_slot = 0;

  // The 96 bytes hold the three travel words at +0 and a 64-byte matrix at +16, which ends at +80.
  GuestFrame frame(ctx, 96);
  const uint32_t travel = frame.locals(), identity = travel + 16;
  for (uint32_t n = 0; n < 2; ++n) {
    const uint32_t e = kMotionTable + kMotionEntryBytes * n;
    const float first = LoadF32(base, e + 4), end = LoadF32(base, e + 8);
    slots::AnimRootTravel.Call(ctx, base, Load32(base, e), static_cast<int32_t>(TruncToInt(first)),
                               static_cast<int32_t>(TruncToInt(end)), travel);
    // Only the third total, the z travel, is used; it is an integer word and must be read as
    // signed before it becomes a float.
    const float t = static_cast<float>(static_cast<int32_t>(Load32(base, travel + 8)));
    // A range of no frames travels nothing: 0 / 0 would carry a NaN into
    // every step of the player's walk and view for the rest of the stage.
    const float span = end - first;
    // A total of 300 over frames 0 to 30 stores 10 times `scale`.
    StoreF32(base, e + 12, span == zero ? zero : (t * scale) / span);
  }

  slots::AnimStart.Call(ctx, base, model, kStandOneHanded, static_cast<uint32_t>(0), zero, speed, zero);
  slots::ModelUpdateRootNode.Call(ctx, base, model);
  slots::MatrixIdentity.Call(ctx, base, identity);
  GuestFrame request_frame(ctx, 48);
  const uint32_t request = request_frame.locals();
  const uint32_t words[12] = {identity, 1, 3, 0, player + 2048, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 12; ++i) Store32(base, request + 4 * i, words[i]);
  slots::AnimUpdateMatrices.Call(ctx, base, request, model);
  const auto& joints = pl.motion_parts;
  // Elements 13 and 14 are a part matrix's y and z translation, valid once the matrices have been
  // updated. This replaces the zero stored earlier. With heights of 1.5 and 1.75 the y offset
  // becomes 0.25; x is held at zero.
  plr.base_eye_height = joints[0][13];
  pl.model_offset[0] = zero;
  pl.model_offset[1] = joints[1][13] - joints[0][13];
  pl.model_offset[2] = joints[1][14] - joints[0][14];

  // `motion_anim` was set to 0 above, so this picks the first entry. Its first frame serves as
  // both start and loop point.
  const uint32_t e = kMotionTable + kMotionEntryBytes * static_cast<uint32_t>(pl.motion_anim);
  slots::AnimStart.Call(ctx, base, model, Load32(base, e), static_cast<uint32_t>(0), LoadF32(base, e + 4), speed, zero);
  slots::AnimSetLoop.Call(ctx, base, model, LoadF32(base, e + 4), zero);
  slots::AnimSetEndFrame.Call(ctx, base, model, LoadF32(base, e + 8));
  // The callback is handed over as a guest address, not a host function pointer.
  slots::AnimSetEndCallback.Call(ctx, base, model, slots::ToggleCurrentPlayerByte1764.guest_address());
  TB_CALL(PickIdleSwayTarget);
}
