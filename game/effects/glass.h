#pragma once
// The routines built in glass.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// In-game frame steps: () the flying glass shards.
TB_DECLARE_GUEST_SIGNED(UpdateGlassShards, 0x82145CC0, void())  // also known as WorldEffectStep

// Stage set-up: the glass shard ring for the players present.
TB_DECLARE_GUEST_SIGNED(SetUpGlassShardPool, 0x82146310, void())

// Effect drawing steps of the scene pass.
TB_DECLARE_GUEST_SIGNED(DrawGlassShards, 0x82145ED8, void())  // also known as SceneEffectDrawC

// (position, f1 facing angle, f2 size): the next record of the shard ring.
TB_DECLARE_GUEST_SIGNED(SpawnGlassShard, 0x82145570, void(uint32_t, float, float))  // also known as GlassShardSetup

// (position, row A, row B, row C; f1..f6 x0, x1, y0, y1, z0, z1): the pane's
// shards and its breaking sound.
TB_DECLARE_GUEST(GlassPaneShatter, 0x82146040)
