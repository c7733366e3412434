#pragma once
// The routines built in character_ids.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (running character or 0, id byte) -> the id it stands for.
TB_DECLARE_GUEST_SIGNED(ResolveCharacterId, 0x82126448, int32_t(uint32_t, uint32_t))  // also known as ResolveCharacterReference

// (running character or 0, id byte) -> the character or runner with that id, 0 when none.
TB_DECLARE_GUEST_SIGNED(FindCharacterById, 0x821264D8, uint32_t(uint32_t, uint32_t))

namespace tb {
// The character ids that stand for another character.
inline constexpr uint8_t kIdPlayerBodyOwner = 0xF8;
inline constexpr uint8_t kIdOwnPlusTenThousand = 0xF9;
inline constexpr uint8_t kIdNoticedA = 0xFA;
inline constexpr uint8_t kIdNoticedB = 0xFB;
inline constexpr uint8_t kIdTarget = 0xFC;
inline constexpr uint8_t kIdSelf = 0xFD;
// The stage-script runners' words, placeholders until their image addresses
// are known.
inline constexpr uint32_t kScriptRunners = kUnplacedBase + 0xF3F100;      // first runner record
inline constexpr uint32_t kScriptRunnerCount = kUnplacedBase + 0xF3F104;  // s32
}  // namespace tb
