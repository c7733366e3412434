#pragma once
// The routines built in fly_camera.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The ellipse strip's angle span (an image float whose place is not known).
inline constexpr uint32_t kEllipseAngleSpan = kUnplacedBase + 0x10130;
}  // namespace tb

// (): the fly camera's view (see FlyCameraControl).
TB_DECLARE_GUEST_SIGNED(FixedViewMatrixBuild, 0x820E8C18, void())
