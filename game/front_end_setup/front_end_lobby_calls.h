#pragma once
// The opening screen's resources (front_end_lobby/), which the first set-up
// screens open, declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// (): the two named resources of front-end screen 3 opened.
TB_DECLARE_GUEST(OpenFrontEndResources, 0x82109D98)
