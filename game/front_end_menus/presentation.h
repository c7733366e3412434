#pragma once
// Screen 25, the character presentation, and screen 6, the model screen:
// their update handlers, the presentation table and the words they keep.
#include "front_end_setup/later_screens.h"
#include "tb_pch.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// One entry of the presentation table; a negative character id ends it.
struct PresentationEntry {
  be<int32_t> character;   // +0
  be<uint32_t> data[3];    // +4, read by the enter and draw handlers
  be<uint32_t> after_mission_only;  // +16
};
static_assert(sizeof(PresentationEntry) == 20);

// No image address is known for these; they sit in the port's block.
inline constexpr uint32_t kPresentationFromOptions = kUnplacedBase + 0xF49A00;  // back to screen 33
inline constexpr uint32_t kPresentationProjection = kUnplacedBase + 0xF49A04;   // f32, as the draw of screen 25
inline constexpr uint32_t kPresentationRange = kUnplacedBase + 0xF49A08;        // two f32
inline constexpr uint32_t kPresentationAspect = kUnplacedBase + 0xF49A10;
inline constexpr uint32_t kModelScreenDeadZone = kUnplacedBase + 0xF49A14;   // low, high
inline constexpr uint32_t kModelScreenStickLimits = kUnplacedBase + 0xF49A1C;  // left, right
inline constexpr uint32_t kModelScreenCamera = kUnplacedBase + 0xF49A24;  // eye, target, up: nine f32
inline constexpr uint32_t kModelScreenScale = kUnplacedBase + 0xF49A48;
inline constexpr uint32_t kMenuModelPosition = kUnplacedBase + 0xF49A4C;  // three f32
// The table is the showcase's sequence, which the enter and draw handlers
// read too. The rows its area holds before the pose list; a table without
// its end stops there.
inline constexpr uint32_t kPresentationEntries = (kShowcasePoseList - kShowcaseSequence) / sizeof(PresentationEntry);
static_assert(kPresentationEntries == 35);

inline PresentationEntry& PresentationAt(uint8_t* base, uint32_t i) {
  return View<PresentationEntry>(base, kShowcaseSequence + sizeof(PresentationEntry) * i);
}

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(FrontEndScreen25Update, 0x820FD530, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen06Update, 0, void())
