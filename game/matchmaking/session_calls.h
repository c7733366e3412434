#pragma once
// Calls the session code makes of the console's session service: a message
// to service 251 on the object of a session handle, the overlapped record's
// queries, and calls whose arguments run past the registers.
#include <vector>

#include "consolelib/file_io.h"
#include "consolelib/net_library.h"
#include "consolelib/session_service.h"
#include "consolelib/user_services.h"
#include "net_records/session_record.h"

namespace tb {

// Argument `position` (from 1) of the call being made to this function.
inline uint32_t ArgumentAt(PPCContext& ctx, const uint8_t* base, unsigned position) {
  return position <= kRegisterArgumentPositions ? ctx.gpr(2 + position).u32 : StackArgument(base, ctx, position);
}

// A call with all its arguments, those past position 8 in the stack slots.
inline uint32_t CallWithArguments(PPCContext& ctx, uint8_t* base, uint32_t address, const rex::GuestFunctionSlot* slot,
                                  const std::vector<uint32_t>& args) {
  GuestFrame frame(ctx, 0, static_cast<unsigned>(args.size()));
  for (size_t i = 0; i < args.size(); ++i) {
    if (i < kRegisterArgumentPositions)
      ctx.gpr(3 + static_cast<unsigned>(i)).u64 = args[i];
    else
      SetStackArgument(base, ctx, static_cast<unsigned>(i + 1), args[i]);
  }
  if (slot)
    slot->Call(ctx, base);
  else
    rex::CallIndirect(ctx, base, address);
  return ctx.r3.u32;
}

// The record's virtual operation `slot`.
inline uint32_t SessionVirtual(const uint8_t* base, uint32_t record, uint32_t slot) {
  return Load32(base, Load32(base, record) + 4 * slot);
}

// A session message on the object of `handle`, whose word +0 of `block`
// receives; the lookup's error when the handle is not a session's.
inline uint32_t SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t message, uint32_t block,
                               uint32_t size, uint32_t record) {
  const uint32_t found = CallGuest(ctx, base, slots::__imp__XamSessionRefObjByHandle, {handle, block});
  if (found != 0) return found;
  const uint32_t object = Load32(base, block);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XMsgStartIORequest, {kSessionServiceId, message, record, block, size});
  CallGuest(ctx, base, slots::__imp__ObDereferenceObject, {object});
  return answer;
}

// 0 when the request of the finished record succeeded.
inline uint32_t OverlappedResult(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return CallGuest(ctx, base, slots::__imp__XGetOverlappedResult, {record, 0, 0});
}
inline uint32_t OverlappedError(PPCContext& ctx, uint8_t* base, uint32_t record) {
  return CallGuest(ctx, base, slots::__imp__XGetOverlappedExtendedError, {record});
}

inline void ClearOverlapped(OverlappedRecord& r) { std::memset(&r, 0, sizeof r); }

// The session flag word of eight setting bytes in the record's order.
inline uint32_t SessionFlagsOf(const uint8_t* bytes) {
  static constexpr uint32_t kFlag[8] = {0x002, 0x004, 0x008, 0x020, 0x010, 0x100, 0x200, 0x400};
  uint32_t flags = 0;
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != 0) flags |= kFlag[i];
  return flags;
}

// Setting bytes arrive as presence, statistics, matchmaking, arbitration,
// peer network, ...: the record keeps peer network before arbitration.
inline void StoreSettingBytes(uint8_t* out, const uint32_t* in) {
  static constexpr int kAt[8] = {0, 1, 2, 4, 3, 5, 6, 7};
  for (int i = 0; i < 8; ++i) out[kAt[i]] = static_cast<uint8_t>(in[i]);
}

inline void CloseSessionRecordHandle(PPCContext& ctx, uint8_t* base, SessionRecord& r) {
  CallGuest(ctx, base, slots::SystemHandleClose, {r.handle});
  r.handle = 0xFFFFFFFF;
}

}  // namespace tb
