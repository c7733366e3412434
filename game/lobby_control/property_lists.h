#pragma once
// The routines built in property_lists.cpp, declared beside their bodies.
#include "tb_pch.h"

// Blocks and lists.
TB_DECLARE_GUEST(PropertyBlockDelete, 0x82178D88)

// (list): every property's state released, the array emptied.
TB_DECLARE_GUEST(IndexArrayDelete, 0x82178DF8)
