#pragma once
// The opening screen's resources (front_end_lobby/), which the first set-up
// screens open, declared here, in the lowest folder that calls it.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the two named resources of front-end screen 3 opened.
TB_DECLARE_GUEST_SIGNED(OpenFrontEndResources, 0x82109D98, void())
