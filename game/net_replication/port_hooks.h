#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// (object record): when a thing taken on another console is hidden for its
// respawn, an object of kind 21 gives its value to the nearest player within
// reach.
TB_DECLARE_GUEST(RespawnPickupHook, 0)

// (address of the guest register slot that holds the firing player's record):
// a replayed weapon fire's sound of the item in hand 0; leaves every
// register as it was.
TB_DECLARE_GUEST(RemoteFireSoundHook, 0)
