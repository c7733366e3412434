#pragma once
// The routines built in placed_items.cpp, declared beside their bodies.
#include "tb_pch.h"

// (object): the door sounds of its state, and its release at state value 8.
TB_DECLARE_GUEST(ObjectStateReleaseStep, 0)
