#pragma once
// The scene layer's start-up, its registered game routines and defaults,
// and the callbacks of its own that the game hands out: declared with the
// rest of the scene layer.
#include "scene/scene.h"
