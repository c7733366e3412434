#pragma once
// Thrown items in flight, for the benchmarks of the object step and of the
// logic frame: each item's record, position record and a motion record of
// its own (more fly than the release pool holds), all in the active list,
// over empty room tables. No stage geometry is loaded, so the object's
// collision step has a stand-in that always lets the move through.
#include <cstdint>

#include "tb_pch.h"

namespace tb::test {

struct ThrownObjects {
  uint32_t tables;   // room tables, 12 KiB
  uint32_t objects;  // 1 KiB per item
  uint32_t count;
  uint32_t rooms = 8;
};

// Lays the items out and appends them to the active list (a guest call on
// the stack at `stack_top`), then fills them as Refill does.
void PlaceThrownObjects(PPCContext& ctx, uint8_t* base, const ThrownObjects& spec, uint32_t stack_top);
// Every item back in flight with a fresh fuse, before any ages out.
void RefillThrownObjects(uint8_t* base, const ThrownObjects& spec);
// The collision step's stand-in: the item goes to the target.
void FreeObjectMove(PPCContext& ctx, uint8_t* base);

}  // namespace tb::test
