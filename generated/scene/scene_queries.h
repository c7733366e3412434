#pragma once
// The scene layer's model queries: a segment against a model's node tree,
// with a result record of hit entries.
#include "tb_pch.h"

// (): the queued debug boxes dropped.
TB_DECLARE_GUEST(ResetSceneBlock, 0x823A9F18)
// (mode): 1 for the plain model queries.
TB_DECLARE_GUEST(SetSceneQueryMode, 0x823A9178)
// (result record): its default distances, no hits.
TB_DECLARE_GUEST(InitSceneRecordDefaults, 0x823A8D58)
// (result record, capacity, hit entry array).
TB_DECLARE_GUEST(StoreWordsAt28And20, 0x823A8D80)
// (start, end, model data, base matrix, result record) -> non-zero on a hit.
TB_DECLARE_GUEST(ModelRayTest, 0x823A8C00)
// (start, direction, model data, base matrix, result record; f1 parameter)
// -> non-zero on a hit.
TB_DECLARE_GUEST(ModelRayTestDirected, 0x823A8AE0)
