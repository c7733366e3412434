#pragma once
// The scene and geometry layer: scene data of loaded resources.
#include "tb_pch.h"

// (entry, address of the scene word, loader context) -> loads the scene data
// of a named resource's entry and writes its handle into the scene word.
TB_DECLARE_GUEST(LoadSceneResource, 0)
// (52-byte node transform, input matrix, output matrix; may be the input).
TB_DECLARE_GUEST(SceneNodeTransformMatrix, 0x823AE128)
