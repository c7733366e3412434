#pragma once
// Handlers of the start-up presentation screens (3's model, 4, 6 and 25)
// that the dispatcher's tables name; their builder gives them bodies.
#include "tb_pch.h"

TB_DECLARE_GUEST(FrontEndScreen03Draw, 0)
TB_DECLARE_GUEST(ModelDisplayEnter, 0)
TB_DECLARE_GUEST(ModelDisplayUpdate, 0)
TB_DECLARE_GUEST(ModelDisplayDraw, 0)
TB_DECLARE_GUEST(ModelDisplayLeave, 0)
TB_DECLARE_GUEST(FrontEndScreen06Update, 0)
TB_DECLARE_GUEST(FrontEndScreen25Enter, 0)
TB_DECLARE_GUEST(FrontEndScreen25Update, 0)
TB_DECLARE_GUEST(FrontEndScreen25Draw, 0)
TB_DECLARE_GUEST(FrontEndScreen25Leave, 0)
