#pragma once
// The routines built in net_player_records.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (object, flags) -> object: the deleting destructors of the record class and
// of its base class (slot 0 of each); bit 0 of the flags frees the object.
TB_DECLARE_GUEST_SIGNED(NetRecordDelete, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetRecordBaseDelete, 0, uint32_t(uint32_t, uint32_t))

// (object, value).
TB_DECLARE_GUEST(NetPlayerResetWithValue, 0x8214BE00)

// (object, a, b, byte c, d, e) -> the chosen slot's result.
TB_DECLARE_GUEST_SIGNED(OwnerIdValidTest, 0x8214B850, uint32_t(uint32_t))

// (object, flags) -> object.
TB_DECLARE_GUEST_SIGNED(PropertyValueDelete, 0x8214B148, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectQueryDelete, 0x8214B238, uint32_t(uint32_t, uint32_t))

// (): the 36 local indexes free.
TB_DECLARE_GUEST_SIGNED(LocalIndexTableClear, 0x8214B280, void())

TB_DECLARE_GUEST_SIGNED(NetRecordConstruct, 0x8214B968, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetRecordDestroy, 0x8214B9F0, void(uint32_t))

// (object, id); (object): the record id set, or back to the no-id word.
TB_DECLARE_GUEST_SIGNED(NetRecordFieldSet, 0x8214BB88, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetRecordFieldSetB, 0x8214BB90, void(uint32_t))

// (object, byte): non-zero makes the player-state replica, zero the second object.
TB_DECLARE_GUEST_SIGNED(NetObjectCreateA, 0x8214BAE0, void(uint32_t, uint8_t))

// (object hit, source object; f1 amount, f2 weight).
TB_DECLARE_GUEST(NetPlayerStateUpdate, 0x8214BCC8)

// (object) -> the respawn operation's result: the respawn values back to
// their defaults unless a remote record keeps them, then the respawn (snap)
// operation. Also known as NetPlayerResetDefault and NetRecordSpawnReset.
TB_DECLARE_GUEST_SIGNED(NetRecordRespawnDefaults, 0x8214BE78, uint32_t(uint32_t))

// (object): the record's start values; the player class's reset runs it first.
TB_DECLARE_GUEST_SIGNED(NetRecordSetup, 0, void(uint32_t))

// (object): placement and motion history start over, so the next placement
// snaps. Also known as NetRecordMotionReset.
TB_DECLARE_GUEST_SIGNED(NetRecordReset, 0, void(uint32_t))

// (object): off the object list, its local index and object id given back,
// its two motion records deleted. Also known as NetObjectRelease and
// NetRecordDeactivate.
TB_DECLARE_GUEST_SIGNED(NetRecordDetach, 0, void(uint32_t))

// (object, a, b, byte c, d, e) -> the chosen slot's result.
TB_DECLARE_GUEST_SIGNED(NetPlayerFlagByteSet, 0x8214B9E8, void(uint32_t, uint8_t))
TB_DECLARE_GUEST(NetRecordEmptyMethod, 0x8214B894)

// (object): the first free tally index when it has none.
TB_DECLARE_GUEST_SIGNED(LocalIndexAssign, 0x8214BBA0, void(uint32_t))

// (object hit, source object; f1 amount, f2 weight).
TB_DECLARE_GUEST_SIGNED(NetObjectTimedUpdate, 0x8214BBE8, void(uint32_t, uint32_t, float, float))

// (object, a, b, byte c, d, e) -> the chosen slot's result.
TB_DECLARE_GUEST(NetPlayerDispatch, 0x8214BF50)

// (address of a network reference) -> the object it names, or 0.
TB_DECLARE_GUEST(NetRefResolve, 0x8214B878)
