#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (the arguments of the player's outline routine): gives the player's
// outline unless the port's flag leaves the player out.
TB_DECLARE_GUEST(PlayerOutlineHook, 0)

// (object, shot hit entry): may break a door's window once its pane took
// enough passing hits.
TB_DECLARE_GUEST(tb_door_window_shatter, 0)

// (address of the word holding the portrait table's address): may point it
// at the port's enlarged copy of the table.
TB_DECLARE_GUEST(PortraitTableHook, 0)

// The port's start of a sound at the current player, with the arguments of
// PlaySoundEffect; in split games it places the sound at the player's body.
TB_DECLARE_GUEST(PlaySoundAtCurrentPlayer, 0)
