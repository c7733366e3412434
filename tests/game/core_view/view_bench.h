#pragma once
// The views' test bench: a current player record and a current viewport
// record in guest memory, the image constants the view code reads, and a
// camera matrix.
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace tb::test {

class ViewBench : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x82E00000;
  static constexpr uint32_t kViewBlock = kPlayer + kPlayerViewBlockOffset;
  static constexpr uint32_t kViewport = 0x82E10000;
  static constexpr uint32_t kCamera = 0x82E20000;

  // Values chosen for these tests; the real ones come with the image.
  static constexpr float kAngleFactor = 0.0078125f;  // field of view 64 -> angle 0.5
  static constexpr double kReferenceAngle = 0.5;
  static constexpr float kReferenceHalfHeight = 120.0f;
  static constexpr float kZoomFactor = 10.0f;
  static constexpr float kZoomThreshold = 1.0f;
  static constexpr float kLevelBound = 6.5f;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kImageViewAngleFactor, kAngleFactor);
    WriteF64(kImageReferenceAngle, kReferenceAngle);
    WriteF32(kConst30B0, kReferenceHalfHeight);
    WriteF32(kConst3F1C, kZoomFactor);
    WriteF32(kImageZoomLevelThreshold, kZoomThreshold);
    WriteF32(kImageViewLevelBound, kLevelBound);
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kCurrentViewportWord, kViewport);
    SetCamera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
  }

  PlayerViewBlock& view() { return View<PlayerViewBlock>(base(), kViewBlock); }
  ViewportRecord& viewport() { return View<ViewportRecord>(base(), kViewport); }
  ViewFrustum& frustum() { return View<ViewFrustum>(base(), kViewFrustum); }

  struct F3 {
    float x, y, z;
  };
  // The camera's axes and position in world space, as the player's camera.
  void SetCamera(F3 x_axis, F3 y_axis, F3 z_axis, F3 position) {
    const F3 rows[4] = {x_axis, y_axis, z_axis, position};
    for (int i = 0; i < 4; ++i) {
      WriteF32(kCamera + 16 * i, rows[i].x);
      WriteF32(kCamera + 16 * i + 4, rows[i].y);
      WriteF32(kCamera + 16 * i + 8, rows[i].z);
      WriteF32(kCamera + 16 * i + 12, i == 3 ? 1.0f : 0.0f);
    }
    view().camera = kCamera;
  }

  // A view block as the setters leave it, without the recalculation.
  void SetViewScales(float ox, float oy, float hw, float hh, float sx, float sy) {
    view().origin_x = ox;
    view().origin_y = oy;
    view().half_width = hw;
    view().half_height = hh;
    view().scale_x = sx;
    view().scale_y = sy;
    view().inverse_scale_x = 1.0f / sx;
    view().inverse_scale_y = 1.0f / sy;
  }

  void WriteVec3(uint32_t a, F3 v) {
    WriteF32(a, v.x);
    WriteF32(a + 4, v.y);
    WriteF32(a + 8, v.z);
  }
  F3 ReadVec3(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
};

}  // namespace tb::test
