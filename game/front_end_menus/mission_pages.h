#pragma once
// The draws of the custom difficulty (screen 10), the mission status page
// (13) and the debrief (14), and the game data they read that no
// description places.
#include "tb_pch.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"

// (): the four custom-difficulty sliders.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen10Draw, 0, void())
// (): the mission's outcome and its objectives.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen13Draw, 0, void())
// (): the mission time, target and best times, the unlock notice and the
// shooting statistics.
TB_DECLARE_GUEST_SIGNED(MissionDebriefDraw, 0, void())

namespace tb::fe {

// Game data without a known place: the port's stretch of the unplaced block.
// Screen 10: the fill of rows 0..2 is sqrt(value x kCustomFillSquare) x
// kCustomFillWidth, row 3's value x kCustomFillWidth; the number shown is
// value x kCustomValueScale (f32 each).
inline constexpr uint32_t kCustomFillSquare = kUnplacedBase + 0xF4F000;
inline constexpr uint32_t kCustomFillWidth = kUnplacedBase + 0xF4F004;
inline constexpr uint32_t kCustomValueScale = kUnplacedBase + 0xF4F008;
// The debrief's hit share scale and rounding, and the accuracy shown when no
// shot was fired (f32).
inline constexpr uint32_t kHitShareScale = kUnplacedBase + 0xF4F00C;
inline constexpr uint32_t kHitShareRounding = kUnplacedBase + 0xF4F010;
inline constexpr uint32_t kNoShotAccuracy = kUnplacedBase + 0xF4F014;
// The pages' wide print formats, 32 units each: the custom value's number,
// the time (minutes, seconds), the notice (a text), the best time (a text,
// minutes, seconds), the accuracy (a double), the paired-item suffix, a
// count and a hit row (count, share in whole percent).
inline constexpr uint32_t kFormatUnits = 32;
inline constexpr uint32_t kCustomNumberFormat = kUnplacedBase + 0xF4F040;
inline constexpr uint32_t kTimeFormat = kCustomNumberFormat + 2 * kFormatUnits;
inline constexpr uint32_t kNoticeFormat = kTimeFormat + 2 * kFormatUnits;
inline constexpr uint32_t kBestTimeFormat = kNoticeFormat + 2 * kFormatUnits;
inline constexpr uint32_t kAccuracyFormat = kBestTimeFormat + 2 * kFormatUnits;
inline constexpr uint32_t kItemSuffixFormat = kAccuracyFormat + 2 * kFormatUnits;
inline constexpr uint32_t kCountFormat = kItemSuffixFormat + 2 * kFormatUnits;
inline constexpr uint32_t kHitFormat = kCountFormat + 2 * kFormatUnits;  // ends at 0xF4F240

}  // namespace tb::fe
