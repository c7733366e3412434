#pragma once
// Local players, profiles, save data and pads: the player slots and their
// settings, the slot strings, and the pad layer.
#include "local_players/pad_layer.h"
#include "local_players/player_slots.h"
#include "local_players/slot_strings.h"
#include "tb_pch.h"

// The save picture, read at start-up.
TB_DECLARE_GUEST(ReadStartupFile, 0x82188028)
// f1 frame time: the system notifications, and one state of every slot.
TB_DECLARE_GUEST(PollSystemNotifications, 0x821872B0)
