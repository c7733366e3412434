#pragma once
// The scene and geometry layer: scene data of loaded resources.
#include "tb_pch.h"

// (entry, address of the scene word, loader context) -> loads the scene data
// of a named resource's entry and writes its handle into the scene word.
TB_DECLARE_GUEST(LoadSceneResource, 0x823A64B0)

// Model resources and their part lists.
// (model data) -> the size of its instance block in bytes.
TB_DECLARE_GUEST(ModelInstanceDataSize, 0x823A8718)
// (model data, instance block): the block's initial node states.
TB_DECLARE_GUEST(ModelTreeWalk, 0x823A87F0)
// (model data, part name, index, address of the result word).
TB_DECLARE_GUEST(ModelFindNamedPart, 0x823A7DA8)
// (named part entry) -> its word at +8.
TB_DECLARE_GUEST(ModelNamedPartWord, 0x823A7DD8)
// (model data) -> its alternative part list (+40).
TB_DECLARE_GUEST(ModelAlternativePartList, 0x823A6288)
// (part list, entry name) -> index of the named entry, or -1.
TB_DECLARE_GUEST(PartListFindEntry, 0x823A7E08)
// (part list, index) -> the named entry (80 bytes each).
TB_DECLARE_GUEST(PartListEntryAt, 0x823A7DF0)
// (entry, switch byte, instance block).
TB_DECLARE_GUEST(PartEntrySetSwitch, 0x823A7E80)
// () -> the scene layer's draw-state record.
TB_DECLARE_GUEST(StoreSceneMarker, 0x823A7D98)
TB_DECLARE_GUEST(SetZFuncOne, 0x823A64A0)
// (52-byte node transform, input matrix, output matrix; may be the input).
TB_DECLARE_GUEST(SceneNodeTransformMatrix, 0x823AE128)
// (instance block): the scene of the following draw or query.
TB_DECLARE_GUEST(SetCurrentScene, 0x823A9E90)
// (matrix) each.
TB_DECLARE_GUEST(SetSceneMatrixA, 0x823AA400)
TB_DECLARE_GUEST(SetSceneMatrixB, 0x823AA3D0)
// (model data, matrix, base matrix).
TB_DECLARE_GUEST(WalkModelNodeTree, 0x823A8A90)
// (model data, matrix, node index).
TB_DECLARE_GUEST(SetModelNodeMatrix, 0x823A84D0)
// (loaded data, its record, allocator table).
TB_DECLARE_GUEST(FreeSceneResource, 0x823A6210)

// Record setters of the scene layer: (record, four colour bytes) into
// +8..+11; (record; f1, f2) into +12, +16; (parameter block, argument) ->
// the block applied.
TB_DECLARE_GUEST(StoreColourBytes, 0x823ADA68)
TB_DECLARE_GUEST(SceneSetTwoFloats, 0x823ADA80)
TB_DECLARE_GUEST(SceneApplyParams, 0x823ADAB8)
