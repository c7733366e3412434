#pragma once
// The pad layer of the local players: one record per pad, polled once a
// frame, with hook words through which the game filters every stick sample.
#include "tb_pch.h"

namespace tb {

// Stick hook words: each holds the guest address of a game routine, 0 for none.
inline constexpr uint32_t kLeftStickRawHook = 0x830C8654;
inline constexpr uint32_t kLeftStickFloatHook = 0x830C8650;
inline constexpr uint32_t kRightStickRawHook = 0x830C8B64;
inline constexpr uint32_t kRightStickFloatHook = 0x830C8648;

}  // namespace tb

// (pad) -> the pad's connected byte
TB_DECLARE_GUEST(IsPadConnected, 0x823B19B0)
// (pad) -> held buttons, XInput layout
TB_DECLARE_GUEST(PadHeldButtons, 0x823B1E98)
// (pad, address of x, address of y): the two 32-bit stick integers
TB_DECLARE_GUEST(PadLeftStickRaw, 0x823B1AA0)
TB_DECLARE_GUEST(PadRightStickRaw, 0x823B1BA0)
// (pad, address of left byte, address of right byte): trigger values 0..255
TB_DECLARE_GUEST(PadTriggers, 0x823B1C70)
// (pad, f1 and f2 motor levels, f3 time)
TB_DECLARE_GUEST(PadRumbleStep, 0x823B28E0)
// Starting state of the pad layer, its own default stick hooks included.
TB_DECLARE_GUEST(ResetPads, 0x823B24C0)
// (routine address) into the left raw, right raw, left float and right float
// stick hook words.
TB_DECLARE_GUEST(SetPadConfigA, 0x823B1928)
TB_DECLARE_GUEST(SetPadConfigB, 0x823B1938)
TB_DECLARE_GUEST(SetPadConfigC, 0x823B1948)
TB_DECLARE_GUEST(SetPadConfigD, 0x823B1958)

// The system-notification listener and the eight player slots.
TB_DECLARE_GUEST(InitPlayerSlots, 0x821859A8)
TB_DECLARE_GUEST(ReadStartupFile, 0x82188028)
// f1 frame time: the four pads polled into their records.
TB_DECLARE_GUEST(PollPads, 0x823B2548)
// (pad) -> the buttons pressed in this frame
TB_DECLARE_GUEST(PadPressedButtons, 0x823B1F88)
// f1 frame time.
TB_DECLARE_GUEST(PollSystemNotifications, 0x821872B0)

// Player options.
// () -> the player slot of user 0, or 0.
TB_DECLARE_GUEST(PrimaryPlayerSlot, 0x82184A38)
// (slot, bit) -> the option bit, 0 or 1.
TB_DECLARE_GUEST(TestPlayerOptionBit, 0x82183F28)
// (slot, bit, 0 or 1).
TB_DECLARE_GUEST(SetPlayerOptionBit, 0x82184F98)
