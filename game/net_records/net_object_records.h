#pragma once
// The network objects' records: the base record every replicated object
// starts with, the one list object queries walk, the spare list objects are
// taken from again, and references to objects by their 7-bit object index.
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
// The most objects the 7-bit object index names: a walk of either list that
// takes more steps met a ring, and stops.
inline constexpr uint32_t kNetObjectWalkLimit = 128;

// The network objects' definition block (built by the network-player code).
inline constexpr uint32_t kObjectDefinitionBlock = 0x83078D58;

// A network object's property list.
inline constexpr uint32_t kNetObjectPropertyList = 76;

// A network player object's fields the announcement reads and writes.
// The state word: 0 made by a join and not yet asked for, 1 asked for
// (class 7 queued to the host), 2 admitted (the id map hands it out), 3
// refused.
inline constexpr uint32_t kNetObjectStateWord = 96;
inline constexpr uint32_t kAnnounceWaiting = 0, kAnnounceSent = 1;
inline constexpr uint32_t kNetObjectMapId = 104;
inline constexpr uint32_t kNetObjectNetworkId = 832;
// The flag operation of a network object: (object, 0 or 1).
inline constexpr uint32_t kNetObjectFlagSlot = 9;
// Two booleans of the object's property list (kNetObjectPropertyList): the
// new-player mark (the one whose delivery to every peer activates the
// player) and the removal mark its owner sets once the player's user is gone.
inline constexpr uint32_t kNetPlayerNewFlag = 16;
inline constexpr uint32_t kNetObjectRemovalProperty = 68;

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

}  // namespace tb
