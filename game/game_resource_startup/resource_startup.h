#pragma once
// The game's side of the resource system: its start-up, the file and memory
// callbacks it hands over, and the lookup and release of named resources.
#include "scene/shared_routines.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Names and strings of the image's data.
inline constexpr uint32_t kAllocatorNames[5] = {0x82000918, 0x82000910, 0x82000908, 0x820008FC,
                                                0x820008F4};
inline constexpr uint32_t kTypeNameStrings[6] = {0x820008EC, 0x820008E4, 0x820008D8,
                                                 0x820008D0, 0x820008C8, 0x820008C0};
inline constexpr uint32_t kResourceNotFoundFormat = 0x82003050;
inline constexpr uint32_t kNotFoundMessageSize = 500;

// File callbacks answer 0 for success and 1 for failure.
inline constexpr uint32_t kIoOk = 0;
inline constexpr uint32_t kIoFailed = 1;
inline constexpr uint32_t kNamedResourceNameCapacity = 256;
inline constexpr uint32_t kLookupNameBuffer = 261;
inline constexpr uint32_t kLookupGranularity = 2048;

struct NamedResourceRecord {
  be<uint32_t> class_word;  // +0
  be<uint32_t> resource;    // +4
  be<uint32_t> entry;       // +8
  be<uint32_t> scene;       // +12
  char name[256];           // +16
};
static_assert(sizeof(NamedResourceRecord) == 272);

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(ResourceSystemStartup, 0x82090248, void())
// (address of a handle word, path) -> 0 opened, 1 not
TB_DECLARE_GUEST(IoOpenCallback, 0x820900A8)
// (address of a handle word, file offset, count, buffer, address of a word
// that receives the bytes read or 0) -> 0 read (perhaps short at the end of
// the file), 1 failed
TB_DECLARE_GUEST_SIGNED(IoReadCallback, 0x82090108, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (context, packed, packed size, destination, expected size) -> 0 when
// exactly the expected size was produced by a stream of whole blocks that
// ends with the packed size, else 1
TB_DECLARE_GUEST_SIGNED(IoReadCompressedCallback, 0x82090158, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (address of a handle word) -> 0 closed, 1 not
TB_DECLARE_GUEST_SIGNED(IoCloseCallback, 0x820901B0, uint32_t(uint32_t))
// (context, size) -> pool 0 block or 0
TB_DECLARE_GUEST_SIGNED(IoAllocCallback, 0x820901E0, uint32_t(uint32_t, uint32_t))
// (context, block, new size): resizes a pool 0 block in place; the named
// allocators' shrink routine.
TB_DECLARE_GUEST_SIGNED(IoAllocAlignedCallback, 0x820901F0, uint32_t(uint32_t, uint32_t, uint32_t))
// (context, block)
TB_DECLARE_GUEST_SIGNED(IoFreeCallback, 0x82090200, void(uint32_t, uint32_t))
// (context, size) -> physical block or 0
TB_DECLARE_GUEST_SIGNED(IoWriteCombinedAllocCallback, 0x82090210, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IoPhysicalAllocCallback, 0x82090228, uint32_t(uint32_t, uint32_t))
// (context, block)
TB_DECLARE_GUEST_SIGNED(IoPhysicalFreeCallback, 0x82090240, void(uint32_t, uint32_t))
// (entry): the type's release routine, then the block back to its heap
TB_DECLARE_GUEST_SIGNED(ReleaseResourceEntry, 0x82090070, void(uint32_t))
// (name, address of the resource word, address of the entry word)
TB_DECLARE_GUEST_SIGNED(FindNamedResource, 0x82090420, void(uint32_t, uint32_t, uint32_t))
// (record, name, fallback record or 0) -> record
TB_DECLARE_GUEST_SIGNED(OpenNamedResource, 0x8209D168, uint32_t(uint32_t, uint32_t, uint32_t))
// (resource): every entry to the release hook, then the package released
TB_DECLARE_GUEST_SIGNED(ForEachRegisteredEntry, 0x82090000, void(uint32_t))

// Shared routines of the image that start-up hands over.
// SharedEmptyRoutine: scene/shared_routines.h
// () -> 0x80004005
TB_DECLARE_GUEST_SIGNED(SharedReturnUnspecifiedFailure, 0x821E63E0, uint32_t())
