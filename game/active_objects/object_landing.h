#pragma once
// The routines built in object_landing.cpp, declared beside their bodies.
#include "tb_pch.h"

// Object steps of the frame update.
// (object, contact point, ground reference, normal): a landed object set down.
TB_DECLARE_GUEST(ObjectLandedStep, 0)
