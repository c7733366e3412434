#pragma once
// Character models: loading a model's files into its record.
#include "tb_pch.h"

// (model record, first name word, second name word, word for record +8,
// word for record +0): builds the file names and loads the model and its
// resources into the record.
TB_DECLARE_GUEST(LoadCharacterModelFiles, 0x8211DB38)

// First-stage start-up step of the characters.
TB_DECLARE_GUEST(CharacterStartupStep, 0)
// (value) -> the character set-up word (1 while a stage is set up).
TB_DECLARE_GUEST(SetCharacterSetupWord, 0)
TB_DECLARE_GUEST(ResetModelPoolWords, 0x82118908)
// Stage set-up step of the character module.
TB_DECLARE_GUEST(AiFrameStartStep, 0)
// Stage unload: the characters' position records leave the active list.
TB_DECLARE_GUEST(CharacterSlotsCleanup, 0x82120E78)
// (instance, node kind) -> non-zero when the model has such a node to mark.
TB_DECLARE_GUEST(ModelNodeDrawQuery, 0x8211CBC8)

// Model nodes.
// (model record, node) -> the node's run-time state.
TB_DECLARE_GUEST(ModelNodeState, 0x82118D48)
// (model record, root node, address of three floats): the root position.
TB_DECLARE_GUEST(ModelRootPosition, 0x82118EA8)
// (model record): node states of kinds 7..23 updated.
TB_DECLARE_GUEST(ModelNodeTreeWalkB, 0x8211D028)
// (node, detail) -> the part number of the part node at or above it, -1 for none.
TB_DECLARE_GUEST(ModelFindPartNumber, 0x82118AC8)
// () -> the ground-shadow strength word.
TB_DECLARE_GUEST(GroundShadowStrength, 0x8211C330)

// Animation queries.
// (model) -> the root angle.
TB_DECLARE_GUEST(ModelRootStateValue, 0x82119128)
// (model) -> the current frame.
TB_DECLARE_GUEST(AnimCurrentFrame, 0x8211AF98)
// (model) -> the absolute playback speed.
TB_DECLARE_GUEST(AnimSpeedMagnitude, 0x8211AFF0)
// (model, animation, mirror, f1 start, f2, f3): starts an animation.
TB_DECLARE_GUEST(AnimStart, 0x8211D710)
