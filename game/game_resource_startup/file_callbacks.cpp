// The resource system's file callbacks over the system library's file
// functions.
#include "consolelib/file_io.h"
#include "core_blocks/blocks.h"
#include "game_resource_startup/resource_startup.h"

TB_GUEST_FUNCTION(IoOpenCallback) {
  uint32_t handle_word = ctx.r3.u32, path = ctx.r4.u32;
  uint32_t handle = tb::CallGuest(ctx, base, tb::slots::SystemFileOpen,
                                  {path, tb::fileio::kGenericRead, 1, 0, tb::fileio::kOpenExisting, 0, 0});
  Store32(base, handle_word, handle);
  ctx.r3.u64 = handle == tb::fileio::kInvalidHandle ? tb::kIoFailed : tb::kIoOk;
}

// A read that ends early at the end of the file succeeds; the loader, which
// knows what it still needs, gets the count through the fifth argument.
TB_GUEST_SIGNED_FUNCTION(IoReadCallback, uint32_t handle_word, uint32_t offset, uint32_t count, uint32_t buffer,
                         uint32_t count_out) {
  tb::GuestFrame frame(ctx, 32);
  uint32_t bytes_read = frame.locals();
  uint32_t overlapped = frame.locals() + 8;
  Store32(base, bytes_read, 0);
  rex::FillBytes(base, overlapped, 0, tb::fileio::kOverlappedSize);
  Store32(base, overlapped + tb::fileio::kOverlappedOffset, offset);
  uint32_t ok = tb::CallGuest(ctx, base, tb::slots::SystemFileRead,
                              {Load32(base, handle_word), buffer, count, bytes_read, overlapped});
  if (count_out) Store32(base, count_out, Load32(base, bytes_read));
  return ok == 0 ? tb::kIoFailed : tb::kIoOk;
}

// An item expanded whole fills exactly its size and its stream ends where
// the item's stored bytes end; anything else is a damaged item.
TB_GUEST_SIGNED_FUNCTION(IoReadCompressedCallback, uint32_t, uint32_t source, uint32_t size, uint32_t dest,
                         uint32_t expected) {
  tb::GuestFrame frame(ctx, 16);
  uint32_t length_word = frame.locals();
  Store32(base, length_word, expected);
  uint32_t broken = tb::slots::ReadCompressedBlocks.Call(ctx, base, source, size, dest, length_word);
  return broken == 0 && Load32(base, length_word) == expected ? tb::kIoOk : tb::kIoFailed;
}

TB_GUEST_SIGNED_FUNCTION(IoCloseCallback, uint32_t arg1) {
  uint32_t ok = tb::CallGuest(ctx, base, tb::slots::SystemHandleClose, {Load32(base, arg1)});
  return ok == 0 ? tb::kIoFailed : tb::kIoOk;
}
