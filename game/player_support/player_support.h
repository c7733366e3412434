#pragma once
// Player support and held items. The routines of this folder that folders
// below it call are declared in the lowest of them, in the headers included
// here.
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage set-up of the current player: held items and models (the spawn is
// PlayerSpawnSetup).
TB_DECLARE_GUEST_SIGNED(PlayerModelStageSetup, 0x820AF470, void())
// (hand): places the hand's item before the camera, builds its model's part
// matrices and node states and starts its firing visuals.
TB_DECLARE_GUEST_SIGNED(HeldItemDraw, 0x820A9090, void(uint32_t))

// (animation, first frame, end frame, out three s32): the root's travel.
TB_DECLARE_GUEST_SIGNED(AnimRootTravel, 0x820AF3C8, void(uint32_t, int32_t, int32_t, uint32_t))

