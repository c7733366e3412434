#pragma once
// The routines built in player_table.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(ShufflePlayerOrder, 0x820C9FC8, void())

// (): +8528 of every match player, the running number of this console's players.
TB_DECLARE_GUEST_SIGNED(NumberLocalPlayers, 0x820CAB70, void())

// (n) -> index of the n-th present player in the player order
TB_DECLARE_GUEST_SIGNED(NthPresentPlayer, 0x820CA0B0, uint32_t(int32_t))

// (players): the stage's player records, player 0 current.
TB_DECLARE_GUEST_SIGNED(BuildPlayerOrder, 0x820CB848, void(int32_t))

// (): +92 and +100 of the four statistics records to 1.0.
TB_DECLARE_GUEST_SIGNED(ResetPlayerStatFloats, 0x820C9AC0, void())

// The mode table: () -> the selected entry; (index) -> entry; (index) -> 0
// when a network kind of game may not choose it; () -> index; (index).
TB_DECLARE_GUEST_SIGNED(CurrentModeEntry, 0x820C9990, uint32_t())
TB_DECLARE_GUEST_SIGNED(ModeEntry, 0x820C99B8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ModeEntryAvailable, 0x820C99D8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetModeIndex, 0x820C9AB0, int32_t())
TB_DECLARE_GUEST_SIGNED(SetModeIndex, 0x820C9AA0, void(uint32_t))

// (player index) -> 1 when the player's +480 is set and, in a network game of
// type 1, more than one kill stands against it.
TB_DECLARE_GUEST_SIGNED(PlayerWord480Check, 0x820CAAA8, uint32_t(uint32_t))

// (texture, f1, f2 centre, f3 width, f4 height, f5..f8 texture corners, then
// the quad core's last five words): one icon quad.
TB_DECLARE_GUEST_SIGNED(DrawIconQuad, 0x820CB948,
                        void(uint32_t, float, float, float, float, float, float, float, float, uint32_t, uint32_t,
                             uint32_t, uint32_t, uint32_t))

// () -> the current mode's eight 8-byte item slot records.
TB_DECLARE_GUEST_SIGNED(CurrentModeItemSlots, 0, uint32_t())
