#pragma once
// Network objects: the base record every replicated object starts with, the
// one list object queries walk, the spare list objects are taken from again,
// and references to objects by their 7-bit object index.
#include <functional>

#include "tb_pch.h"

namespace tb {

struct NetObjectBase {
  be<uint32_t> table;     // +0
  be<uint32_t> next;      // +4 object list or spare list
  be<uint32_t> previous;  // +8
  be<uint32_t> owner;     // +12 the owning peer record
};

struct NetObjectList {
  be<uint32_t> type_counts[3];
  be<uint32_t> head;
  be<uint32_t> tail;
};
static_assert(sizeof(NetObjectList) == 20);
inline constexpr uint32_t kNetObjectList = 0x8307E924;
// No image address is known for the spare list's head.
inline constexpr uint32_t kNetObjectSpareHead = kUnplacedBase + 0xF3ECA0;

// The network objects' definition block (built by the network-player code).
inline constexpr uint32_t kObjectDefinitionBlock = 0x83078D58;

// A network object's property list.
inline constexpr uint32_t kNetObjectPropertyList = 76;

inline constexpr uint32_t kNetObjectSlotTaken = 1;
inline constexpr uint32_t kNetObjectSlotGetType = 5;

struct NetObjectQuery {
  be<uint32_t> class_word;
  be<uint32_t> type;     // 1: any
  be<uint32_t> mode;     // 0 all, 1 owned elsewhere, 2 owned here
  be<uint32_t> current;  // 0 when exhausted
  be<uint32_t> filter;   // 0, or the one object that may match
};
static_assert(sizeof(NetObjectQuery) == 20);
inline constexpr uint32_t kNetObjectQueryClass = 0x820039A4;
inline constexpr uint32_t kNetObjectQueryBaseClass = 0x8200399C;
inline constexpr uint32_t kNetObjectTypePlayer = 2;
inline constexpr uint32_t kNetObjectTypeAny = 1;

struct NetRef {
  be<uint32_t> kind;  // 2 names a network object by index
  be<uint32_t> handle_class;
  be<uint32_t> index;
  be<uint32_t> target;
  be<int32_t> last;
};
static_assert(sizeof(NetRef) == 20);
inline constexpr uint32_t kNetRefObject = 2;

// A host walk of a query: f(object) for each match, in list order.
void ForEachNetObject(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t type,
                      const std::function<void(uint32_t)>& f);

}  // namespace tb

// (): the three type counts cleared.
TB_DECLARE_GUEST(NetObjectListsInit, 0x8216BE88)
// (object): appended; its type counted. (object): unlinked; its type uncounted.
TB_DECLARE_GUEST(NetObjectListAdd, 0)
TB_DECLARE_GUEST(NetObjectListRemove, 0)
// (object): the front of the spare list. (type) -> the latest spare of that type, or 0.
TB_DECLARE_GUEST(NetObjectSparePush, 0)
TB_DECLARE_GUEST(NetObjectSpareTake, 0)
// (network object) -> the owner's connection index, negative for this console.
TB_DECLARE_GUEST(NodeOwnerWordGet, 0x8216C168)
// (reference, stream): 2-bit kind, then the 7-bit index for kind 2.
TB_DECLARE_GUEST(NetRefWrite, 0)
TB_DECLARE_GUEST(NetRefRead, 0)
