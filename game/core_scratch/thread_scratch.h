#pragma once
// The per-thread scratch record: a thread-local slot, allocated on first
// use, that may hold the address of a record with two pairs of floats.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kThreadScratchSlot = 0x82F049DC;  // 0xFFFFFFFF until allocated
inline constexpr uint32_t kNoThreadScratchSlot = 0xFFFFFFFF;

}  // namespace tb

// () -> the slot index
TB_DECLARE_GUEST_SIGNED(EnsureThreadScratchSlot, 0x823A4BD8, uint32_t())
// (out) -> none; out receives the thread's record address or 0
TB_DECLARE_GUEST_SIGNED(GetThreadScratchBuffer, 0x823A4C60, void(uint32_t))
// (record, out a, out b): the floats at +228 and +232
TB_DECLARE_GUEST_SIGNED(ThreadScratchFloats228, 0x823A4BA8, void(uint32_t, uint32_t, uint32_t))  // also known as ScratchRectA
// (record, out a, out b): the floats at +236 and +240
TB_DECLARE_GUEST_SIGNED(ThreadScratchFloats236, 0x823A4BC0, void(uint32_t, uint32_t, uint32_t))  // also known as ScratchRectB
