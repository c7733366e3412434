#pragma once
// The routines built in objectives.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(ResetObjectives, 0, void())
TB_DECLARE_GUEST_SIGNED(ObjectiveDefaultStatusUpdate, 0, void())

// (tag id) -> the tagged object, 0 when absent or not tagged.
TB_DECLARE_GUEST_SIGNED(TaggedObject, 0x820CBF58, uint32_t(uint32_t))

// (room): marks the stage's reach conditions of that room done.
TB_DECLARE_GUEST_SIGNED(CheckReachConditions, 0, void(uint32_t))

// (tag id) -> the tag record with that id, 0 when absent.
TB_DECLARE_GUEST_SIGNED(FindTagRecord, 0, uint32_t(uint32_t))

// () -> 1 when every objective of the difficulty is complete.
TB_DECLARE_GUEST_SIGNED(AllObjectivesComplete, 0x820CC338, uint32_t())

// () -> the number of objectives; (number) -> its status (1 complete).
TB_DECLARE_GUEST_SIGNED(ObjectiveCount, 0x820CC050, int32_t())
TB_DECLARE_GUEST_SIGNED(ObjectiveStatus, 0x820CC0D0, int32_t(int32_t))

TB_DECLARE_GUEST_SIGNED(ObjectiveStatusText, 0x820CC3E0, void())

// (): the objective lines are marked changed.
TB_DECLARE_GUEST_SIGNED(SetObjectivesChanged, 0x820CC3D0, void())

TB_DECLARE_GUEST_SIGNED(FreezeObjectiveMessages, 0, void())

// (section) -> the text of that section: 0 the mission's title, 1..4 the
// briefing; the menus knew it as ObjectiveText.
TB_DECLARE_GUEST_SIGNED(BriefingText, 0x820CBFB8, uint32_t(uint32_t))

// (n) -> objective n's text, or 0; its minimum difficulty byte, or 0.
TB_DECLARE_GUEST_SIGNED(ObjectiveDescription, 0x820CC060, uint32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(ObjectiveStartField, 0x820CC098, uint64_t(int32_t))

// Tags, objectives and the link lists of the set-up records: (record), each
// pushed at the head of its list.
TB_DECLARE_GUEST_SIGNED(PushKind22Tag, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushKind30Condition, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushKind32Condition, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushKind33Condition, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushKind35Record, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushDoorLinkA, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushDoorLinkB, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PushDoorLinkC, 0x820E83F8, void(uint32_t))

// (kind-23 record): objective +4 starts at it.
TB_DECLARE_GUEST_SIGNED(RegisterObjectiveStart, 0, void(uint32_t))
