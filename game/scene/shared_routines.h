#pragma once
// Shared routines of the image that the scene's draw entries take as their
// default handler, handed over at start-up above the scene.
#include "tb_pch.h"

// () -> none
TB_DECLARE_GUEST(SharedEmptyRoutine, 0x823D22E0)  // also known as SharedEmptyFunction
