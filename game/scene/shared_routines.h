#pragma once
// The image's empty routine, which the scene's draw entries take as their
// default handler and many callers reach as a step that does nothing.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// () -> none
TB_DECLARE_GUEST_SIGNED(SharedEmptyRoutine, 0x823D22E0, void())  // also known as SharedEmptyFunction
