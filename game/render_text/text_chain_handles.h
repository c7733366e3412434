#pragma once
// The handle words of each text chain. A chain's first release destroys its
// object; the callers then release the chain's other handles, which still
// name the freed storage. Every handle a creator or step writes is noted
// here, and the destroying release clears those that still name the object,
// so the later releases find 0 and do nothing.
#include <cstdint>

namespace tb::text_chain {

// A creator wrote `object` into `handle`: a new chain (any earlier one of
// the same storage is long gone).
void Start(uint8_t* base, uint32_t object, uint32_t handle);
// A step wrote `object` into `handle`.
void Note(uint8_t* base, uint32_t object, uint32_t handle);
// `object` was destroyed: its chain's handle words that still hold it are
// cleared.
void End(uint8_t* base, uint32_t object);

}  // namespace tb::text_chain
