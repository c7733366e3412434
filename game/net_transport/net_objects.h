#pragma once
// The network objects' list, spare list, queries and references: below the
// gameplay that asks who owns an object and the network layers that replicate it.
#include <functional>

#include "net_records/net_object_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A host walk of a query: f(object) for each match, in list order.
void ForEachNetObject(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t type,
                      const std::function<void(uint32_t)>& f);

}  // namespace tb

// (): the three type counts cleared.
TB_DECLARE_GUEST_SIGNED(NetObjectListsInit, 0x8216BE88, void())
// (object): appended; its type counted. (object): unlinked; its type uncounted.
TB_DECLARE_GUEST_SIGNED(NetObjectListAdd, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectListRemove, 0, void(uint32_t))
// (object): the front of the spare list. (type) -> the latest spare of that type, or 0.
TB_DECLARE_GUEST_SIGNED(NetObjectSparePush, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectSpareTake, 0, uint32_t(int32_t))
// (network object) -> the owner's connection index, negative for this console.
TB_DECLARE_GUEST_SIGNED(NodeOwnerWordGet, 0x8216C168, int32_t(uint32_t))
// (reference, stream): 2-bit kind, then the 7-bit index for kind 2.
TB_DECLARE_GUEST_SIGNED(NetRefWrite, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetRefRead, 0, void(uint32_t, uint32_t))

// (network object) -> 1 when this peer owns it.
TB_DECLARE_GUEST_SIGNED(NetObjectIsLocal, 0x8216C140, uint32_t(uint32_t))

// (network object) -> 1 when another peer owns it
TB_DECLARE_GUEST_SIGNED(NetObjectIsRemote, 0x8216C150, uint32_t(uint32_t))

// (query, mode, filter object, type): the query's current moves to the
// first matching network object, 0 when none; Next moves it on.
TB_DECLARE_GUEST_SIGNED(NetObjectQueryFirst, 0x8216C178, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectQueryNext, 0x8216C2A8, void(uint32_t))
