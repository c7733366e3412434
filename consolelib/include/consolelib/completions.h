#pragma once
// Completion routines queued to a guest thread, run when that thread waits
// alertably (SleepEx with the alertable flag), as the console delivers
// asynchronous I/O completions.
#include <cstddef>
#include <cstdint>

#include "tb_pch.h"

namespace tb::completions {
// Queues routine(a1, a2, a3) to the calling thread.
void Queue(uint32_t routine, uint32_t a1, uint32_t a2, uint32_t a3);
// Runs the calling thread's queued routines in order (also those queued
// while they run); how many ran.
size_t RunQueued(rex::PPCContext& ctx, uint8_t* base);
size_t PendingOnThisThread();
// Forgets every queue (tests start from a fresh guest memory).
void Reset();
}  // namespace tb::completions

// (milliseconds, alertable) -> 0xC0 when completions ran, else 0.
TB_DECLARE_GUEST(SystemSleepEx, 0x8235EB20)
