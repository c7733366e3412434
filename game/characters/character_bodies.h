#pragma once
// The routines built in character_bodies.cpp, declared beside their bodies.
#include "character_models/character_models.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (body index) -> the model header of that body table entry.
TB_DECLARE_GUEST_SIGNED(BodyModelOf, 0x82135E88, uint32_t(int32_t))

// (model record, first name word, second name word, word for record +8,
// word for record +0): builds the file names and loads the model and its
// resources into the record.
TB_DECLARE_GUEST_SIGNED(LoadCharacterModelFiles, 0x8211DB38, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (stage, set-up record, index): a guard for a character set-up record.
TB_DECLARE_GUEST(SpawnGuardFromSetup, 0x82136340)
