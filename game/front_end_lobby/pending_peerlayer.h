#pragma once
#include "tb_pch.h"

// () -> the network player objects the query of every machine finds.
TB_DECLARE_GUEST(LobbyPlayerQuery, 0x8215FD60)
