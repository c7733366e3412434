#pragma once
// Quality-of-service steps of the matchmaking services that the online
// state machine runs every frame.
#include "tb_pch.h"

// (search-status object): one step of the running search.
TB_DECLARE_GUEST(QosSearchUpdate, 0)
// (lookup object): finished lookups released.
TB_DECLARE_GUEST(QosLookupRelease, 0)
