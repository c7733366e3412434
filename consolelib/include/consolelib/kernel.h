#pragma once
// The console kernel's thread-local slots and critical sections. The game
// reaches them through import thunks; the runtime exports each under
// "__imp__" and the kernel name, which are the slots declared below.
#include <cstdint>

#include "tb_pch.h"

namespace tb::kernel {

// Thread-local slots: the index space is shared by the process, the values
// are per thread (rex::ThreadState's slots on a guest thread, a slot table of
// the host thread elsewhere). A freshly allocated slot reads 0 on every
// thread.
inline constexpr uint32_t kTlsOutOfIndexes = 0xFFFFFFFFu;
uint32_t KeTlsAlloc();                              // index or kTlsOutOfIndexes
bool KeTlsFree(uint32_t index);                     // false for a slot not allocated
uint32_t KeTlsGetValue(uint32_t index);             // 0 for a slot not allocated
bool KeTlsSetValue(uint32_t index, uint32_t value);  // false for a slot not allocated

// A critical section record in guest memory (28 bytes, word aligned). It is
// recursive: the owner may enter again and leaves once per entry.
struct CriticalSectionRecord {
  uint8_t header[16];          // +0 kind byte 1, the rest unused
  be<int32_t> lock_count;      // +16 -1 when free, else entries (held and waiting) - 1
  be<int32_t> recursion_count;  // +20 the owner's entries
  be<uint32_t> owning_thread;  // +24 the owner's thread id, 0 when free
};
static_assert(sizeof(CriticalSectionRecord) == 28);

// The id that marks the calling thread as an owner: its guest thread id, or
// an id of its own for a host thread that runs no guest code. Never 0.
uint32_t CurrentThreadId();

void RtlInitializeCriticalSection(uint8_t* base, uint32_t record);
void RtlEnterCriticalSection(uint8_t* base, uint32_t record);
bool RtlTryEnterCriticalSection(uint8_t* base, uint32_t record);
// A leave by a thread that does not own the section changes nothing and
// answers false.
bool RtlLeaveCriticalSection(uint8_t* base, uint32_t record);

}  // namespace tb::kernel

// () -> index or 0xFFFFFFFF; (index) -> 1/0; (index) -> value;
// (index, value) -> 1/0.
TB_DECLARE_GUEST(__imp__KeTlsAlloc, 0)
TB_DECLARE_GUEST(__imp__KeTlsFree, 0)
TB_DECLARE_GUEST(__imp__KeTlsGetValue, 0)
TB_DECLARE_GUEST(__imp__KeTlsSetValue, 0)
// (record) -> none; (record, spin count) -> 0; (record) -> none;
// (record) -> 1 entered / 0 owned by another thread; (record) -> none.
TB_DECLARE_GUEST(__imp__RtlInitializeCriticalSection, 0)
TB_DECLARE_GUEST(__imp__RtlInitializeCriticalSectionAndSpinCount, 0)
TB_DECLARE_GUEST(__imp__RtlEnterCriticalSection, 0)
TB_DECLARE_GUEST(__imp__RtlTryEnterCriticalSection, 0)
TB_DECLARE_GUEST(__imp__RtlLeaveCriticalSection, 0)

namespace tb::kernel {

// Events: auto-reset ones let one wait through per signal, manual-reset ones
// stay signalled until reset. Handles are never 0 and never a file's.
uint32_t CreateEvent(bool manual_reset, bool initially_signalled);
bool SetEvent(uint32_t handle);
bool ResetEvent(uint32_t handle);
// True when the event was signalled within the time (milliseconds).
bool WaitEvent(uint32_t handle, uint32_t timeout_ms);
bool CloseEvent(uint32_t handle);
size_t OpenEventCount();

}  // namespace tb::kernel

// (security attributes, manual reset, initially signalled, name) -> handle
// or 0; the game makes unnamed ones only. Closed by SystemHandleClose.
TB_DECLARE_GUEST(SystemEventCreate, 0)
