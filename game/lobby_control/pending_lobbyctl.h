/*
 * Declares two guest lobby tests that gate the match results' preparation.
 */
#pragma once
#include "tb_pch.h"

TB_DECLARE_GUEST(LobbyStateIs9To11, 0x8217F288)
TB_DECLARE_GUEST(LobbyEndScanDoneGet, 0x8217FE10)
