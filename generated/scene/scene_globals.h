#pragma once
// The scene layer's start-up, its registered game routines and defaults,
// and the callbacks of its own that the game hands out.
#include "tb_pch.h"

// (): the scene context set up with the render device.
TB_DECLARE_GUEST(SceneLayerStartup, 0x823A7D60)
// (context, capacity): context +392.
TB_DECLARE_GUEST(SetSceneBlockCapacity, 0x823A6750)
// (context, word): context +8.
TB_DECLARE_GUEST(StoreWordAt8, 0x823A5650)
// (routine): the default-texture-set routine, resolver A and resolver B.
TB_DECLARE_GUEST(SceneGlobalSetD, 0x823A53E0)
TB_DECLARE_GUEST(SceneGlobalSetE, 0x823A53C0)
TB_DECLARE_GUEST(SceneGlobalSetF, 0x823A53D0)
// () -> the scene layer's default textures A, B and C.
TB_DECLARE_GUEST(SceneGlobalGetA, 0x823A51C8)
TB_DECLARE_GUEST(SceneGlobalGetB, 0x823A51D8)
TB_DECLARE_GUEST(SceneGlobalGetC, 0x823A51E8)
// (name, result word): the scene layer's own resolver.
TB_DECLARE_GUEST(ResolveSceneCallbackDefault, 0x823A7F60)
// The scene layer's depth-off callback.
TB_DECLARE_GUEST(SceneCallbackDepthOff, 0x823ADD88)
// (word, result word): the texture a binding names, or 0.
TB_DECLARE_GUEST(ResolveSceneTexture, 0x823AD9E0)
// (draw object) -> its word +368.
TB_DECLARE_GUEST(SceneObjectWord368, 0x823A6748)
// (context, buffer, size): the scratch buffer of the following draw.
TB_DECLARE_GUEST(SetSceneScratchBuffer, 0x823A6760)
