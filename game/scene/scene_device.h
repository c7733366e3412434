#pragma once
// Entry points of the console's Direct3D library that the scene layer calls
// and that console_d3d.h does not declare; each moves there once the device
// layer takes it over. The first argument is the device where there is one.
#include "console_d3d/console_d3d.h"
#include "tb_pch.h"

