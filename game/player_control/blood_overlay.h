#pragma once
// The death view's red overlay (blood_overlay.cpp): kept in the current
// player's record, stepped and drawn by the player's view frame and by the
// front end's model display.
#include "image_constants.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The red overlay animation of the current player: (mode, 0 restarts) -> 1
// once its last frame is reached; the current frame drawn over the view.
TB_DECLARE_GUEST_SIGNED(StepBloodOverlay, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawBloodOverlay, 0, void())

namespace tb {

// No image address is known for the frames, the shader and the colour; they
// sit in the port's block until it is.
inline constexpr uint32_t kBloodFrameTextures = kUnplacedBase + 0xF49500;  // 40 entries of 16 bytes
inline constexpr uint32_t kBloodFrameCount = 40;
inline constexpr uint32_t kOverlayPixelShaderWord = kUnplacedBase + 0xF49780;
inline constexpr uint32_t kOverlayRed = kUnplacedBase + 0xF498B8;
inline constexpr uint32_t kOverlayAlpha = kUnplacedBase + 0xF498BC;

}  // namespace tb
