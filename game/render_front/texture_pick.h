#pragma once
// The pick between a texture pair's two looks, which the model, text and
// draw passes above make per texture, and the graphics-mode byte it follows.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// Which of a model's two sets of tables and textures is drawn (0 the
// alternate look where a pair has one).
inline constexpr uint32_t kGraphicsMode = 0x82F0DF11;  // u8
}  // namespace tb

// (address of a two-word record) -> word +4, or word +0 in the other
// graphics mode or when +4 is 0.
TB_DECLARE_GUEST_SIGNED(PickAlternateOrDefault, 0x821463F0, uint32_t(uint32_t))
