#pragma once
// The point sounds' calls into the placed things: a sound's volume at a point
// by the nearest player's distance (built by the active objects,
// active_objects/), and a sound slot placed at a point (built by the stage
// objects, stage_objects/). Declared here, in the lowest folder that calls
// them.
#include "tb_pch.h"

// (point) -> a sound's volume there by the nearest player's distance.
TB_DECLARE_GUEST(ObjectStepWithConstantsB, 0x820DD8C0)
// (sound slot, address of three floats): the sound plays at that point.
TB_DECLARE_GUEST(SetSoundPositionForward, 0x820DD8D8)
