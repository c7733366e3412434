#pragma once
// Local players, profiles, save data and pads: the player slots and their
// settings, identities, presence, profile and save, the slot strings, and
// the pad layer.
#include "players/pad_layer.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/profile_settings.h"
#include "players/save_content.h"
#include "players/slot_strings.h"
#include "players/user_presence.h"
#include "net_records/net_object_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The notification poll's own words.
inline constexpr uint32_t kForceSigninCheck = 0x82ED6A34;  // u8
inline constexpr uint32_t kFrameSystemFlag = 0x83088370;   // u8
inline constexpr uint32_t kUserNoticeSize = 12;
inline constexpr uint32_t kPlayerQueryDoneWord = kNetObjectQueryBaseClass;

}  // namespace tb

// f1 frame time: the system notifications, and one state of every slot.
TB_DECLARE_GUEST_SIGNED(PollSystemNotifications, 0x821872B0, void())
// (slot): one step of the slot's sign-in, save and profile state machine.
TB_DECLARE_GUEST_SIGNED(UpdatePlayerSlots, 0x82185C18, void(uint32_t))
// (slot) -> 1 while an operation of the slot is in flight.
TB_DECLARE_GUEST(PlayerSlotBusy, 0x82183F68)
// (slot) -> 1 when another in-use slot is busy.
TB_DECLARE_GUEST_SIGNED(AnyOtherSlotBusy, 0x82184158, uint32_t(uint32_t))
// (unused, user index): a save check for the user's slot.
TB_DECLARE_GUEST_SIGNED(RequestSaveCheck, 0x82185660, void(uint32_t, uint32_t))
// (slot): looks for the slot's save on its device.
TB_DECLARE_GUEST_SIGNED(FindSaveOnDevice, 0x82185B18, void(uint32_t))
