#pragma once
// The text banks and the text lookup by id.
#include "tb_pch.h"

TB_DECLARE_GUEST(LoadAllTextBanks, 0x82136B48)

// (text id) -> the text's address.
TB_DECLARE_GUEST(TextById, 0x82136AD8)

// (stage) -> its text bank; (bank): loaded.
TB_DECLARE_GUEST(TextBankForStage, 0x82136728)
TB_DECLARE_GUEST(LoadTextBank, 0x82136A40)
