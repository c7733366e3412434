// The heap layer's debugging aids: fill checks, guard checks, the walk
// report, the trace hooks and their debug print, and the small readers of
// the tracking globals.
#include <string>

#include "consolelib/crt.h"
#include "core_containers/guest_frame.h"
#include "core_heap/heap_access.h"
#include "rex/logging.h"

namespace {

using namespace tb;
using rex::FillBytes;
using tb::CallGuest;
using tb::CallGuestAddress;
using tb::heap::Record;

// Bytes of stack buffer in HeapDebugPrint, terminator included, so a message holds at most 1023
// characters.
constexpr uint32_t kDebugBuffer = 1024;

uint32_t debug_print(PPCContext& ctx, uint8_t* base, std::initializer_list<uint32_t> args) {
  return CallGuest(ctx, base, slots::HeapDebugPrint, args);
}

// The tracking record of a user block, or 0 (as the release finds it).
uint32_t record_of(PPCContext& ctx, uint8_t* base, uint32_t heap, uint32_t block, uint32_t out) {
  auto& r = Record(base, heap);
  // The table routines work on inner blocks, which start one guard before the user address.
  uint32_t inner = (r.flags & kHeapGuards) ? block - r.guard_size : block;
  uint32_t get_record = heap::TableWord(base, heap, kTableGetRecord);
  Store32(base, out, 0);
  if (get_record != 0) CallGuestAddress(ctx, base, get_record, {heap, inner, out});
  return Load32(base, out);
}

}  // namespace

// Returns 0 when all count bytes equal fill, leaving both outputs untouched; a count of 0 also
// passes. Otherwise it returns 1 with the first bad address and the length of that run. If only
// bytes 2 to 4 of 8 differ, it stores address + 2 and 3.
TB_GUEST_SIGNED_FUNCTION(CheckFillPattern, uint32_t address, uint32_t count, uint8_t fill, uint32_t bad_out,
                         uint32_t run_out) {
  const uint8_t* p = rex::GuestToHost(base, address);
  uint32_t i = 0;
  // Bytes up to a word boundary, whole words while four remain, the rest.
  while (i < count && ((address + i) & 3) != 0 && p[i] == fill) ++i;
  // The alignment test is repeated because the loop above may have stopped on a wrong byte rather
  // than on a boundary.
  if (i < count && ((address + i) & 3) == 0) {
    // Four equal bytes read the same in either byte order, so the host word can be compared
    // without swapping.
    uint32_t pattern = 0x01010101u * fill;
    while (count - i >= 4) {
      uint32_t word;
      std::memcpy(&word, p + i, 4);
      // The index stays at the start of the failing word, and the byte loop below finds the exact
      // position.
      if (word != pattern) break;
      i += 4;
    }
  }
  while (i < count && p[i] == fill) ++i;
  if (i == count) {
    return 0;
  }
  // The run ends at the first byte that matches again; damage further on is not measured.
  uint32_t run = 0;
  while (i + run < count && p[i + run] != fill) ++run;
  Store32(base, bad_out, address + i);
  Store32(base, run_out, run);
  return 1;
}

// Expects the user address and size, both without guards. The two ends are checked independently,
// so one call can produce two reports.
TB_GUEST_FUNCTION(CheckBlockGuards) {
  uint32_t heap = ctx.r3.u32;
  uint32_t user = ctx.r4.u32;
  uint32_t user_size = ctx.r5.u32;
  uint32_t extra = ctx.r6.u32;
  auto& r = Record(base, heap);
  if ((r.flags & (kHeapGuards | kHeapCheckGuards)) != (kHeapGuards | kHeapCheckGuards)) return;
  uint32_t guard = r.guard_size;
  GuestStackFrame frame(ctx, 8);
  uint32_t bad = frame.at(0), run = frame.at(4);
  auto check = [&](uint32_t start, uint8_t fill, uint32_t message) {
    if (slots::CheckFillPattern.Call(ctx, base, start, guard, fill, bad, run) == 0) return;
    // With no report callback installed, a mismatch passes silently.
    uint32_t report = Load32(base, kHeapGuardReport);
    if (report != 0)
      CallGuestAddress(ctx, base, report,
               {start, start, Load32(base, bad), Load32(base, run), message, extra});
  };
  // With a guard of 32, user 0x1020 and size 64, the checked ranges are 0x1000 to 0x101F and
  // 0x1060 to 0x107F.
  check(user - guard, kFillLeadGuard, kHeapLeadGuardMessage);
  check(user + user_size, kFillTrailGuard, kHeapTrailGuardMessage);
}

TB_GUEST_SIGNED_FUNCTION(HeapWalkReport, uint32_t callback, uint32_t heap, uint32_t block, uint32_t size,
                         uint32_t record, uint32_t raw) {
  // Turns an inner block into what the user sees, unless raw is 1: 128 bytes with guards of 32
  // become 64, starting 32 later.
  if (heap != 0 && (Record(base, heap).flags & kHeapGuards) && raw != 1) {
    uint32_t guard = Record(base, heap).guard_size;
    block += guard;
    size -= 2 * guard;
  }
  if (callback == 0) return;
  // A block without a tracking record is still reported, so the callback has to accept 0 as its
  // fourth argument.
  if (record == 0) {
    CallGuestAddress(ctx, base, callback, {heap, block, size, 0});
    return;
  }
  // The info block lives in this stack frame, and its label and context pointers lead to copies
  // inside it. A callback that wants to keep any of it must copy it before returning.
  GuestStackFrame frame(ctx, sizeof(HeapBlockInfo));
  uint32_t info_address = frame.at(0);
  auto& info = View<HeapBlockInfo>(base, info_address);
  const auto& t = View<HeapTrackRecord>(base, record);
  std::memcpy(info.context_bytes, t.context_bytes, 4);
  info.serial = t.serial;
  info.source = t.source;
  info.line = t.line;
  info.label = info_address + offsetof(HeapBlockInfo, label_copy);
  info.context = info_address + offsetof(HeapBlockInfo, context_words);
  info.tag = t.tag;
  info.block = t.block;
  info.size = t.size;
  uint32_t context = t.context;
  // Leaves an empty, terminated list when the record has no context. The loop below copies the
  // ending zero too, but stops after 64 words even if none was found.
  info.context_words[0] = 0;
  for (uint32_t i = 0; context != 0 && i < 64; ++i) {
    uint32_t word = Load32(base, context + 4 * i);
    info.context_words[i] = word;
    if (word == 0) break;
  }
  uint32_t label = t.label;
  uint32_t n = 0;
  // Stops one short of the array so the terminator fits; a null label leaves n at 0 and gives an
  // empty string.
  for (; label != 0 && n < sizeof(info.label_copy) - 1; ++n) {
    char c = static_cast<char>(Load8(base, label + n));
    if (c == 0) break;
    info.label_copy[n] = c;
  }
  info.label_copy[n] = 0;
  CallGuestAddress(ctx, base, callback, {heap, block, size, info_address});
}

// The arguments are copied out of the registers at the start because each print call reuses them.
// Without a tracking record only the block line and the newline are printed.
TB_GUEST_FUNCTION(HeapReportBlock) {
  uint32_t heap = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  uint32_t size = ctx.r5.u32;
  GuestStackFrame frame(ctx, 4);
  uint32_t record = record_of(ctx, base, heap, block, frame.at(0));
  if (record != 0) {
    const auto& t = View<HeapTrackRecord>(base, record);
    if (t.line != 0u) debug_print(ctx, base, {kHeapFormatSourceLine, t.source, t.line});
  }
  debug_print(ctx, base, {kHeapFormatBlock, block, heap, size});
  if (record != 0) {
    const auto& t = View<HeapTrackRecord>(base, record);
    debug_print(ctx, base, {kHeapFormatNumber, t.stamp});
    debug_print(ctx, base, {kHeapFormatNumber, t.serial});
    debug_print(ctx, base,
                {kHeapFormatContext, t.context_bytes[0], t.context_bytes[1], t.context_bytes[2],
                 t.context_bytes[3]});
    debug_print(ctx, base, {kHeapFormatLabel, t.label});
  }
  debug_print(ctx, base, {kHeapTextNewline});
  // The prints have overwritten r3, so the block is put back as the hook's result.
  ctx.r3.u64 = block;
}

TB_GUEST_FUNCTION(HeapReportRelease) {
  uint32_t heap = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  GuestStackFrame frame(ctx, 0);
  debug_print(ctx, base, {kHeapFormatRelease, heap, block});
  debug_print(ctx, base, {kHeapTextNewline});
}

TB_GUEST_SIGNED_FUNCTION(HeapHookPassResult, uint32_t, uint32_t, uint32_t, uint32_t arg4) { return arg4; }

TB_GUEST_FUNCTION(HeapDebugPrint) {
  // The values go to the argument slots of the caller's frame, as a
  // variadic callee spills them, and are read from there as a list.
  const uint32_t slots_base = StackArgumentSlot(ctx.r1.u32, 1);
  // n = 1 stores r4 and n = 7 stores r10, eight bytes apart, so the list handed to the formatter
  // starts at slots_base + 8. This has to happen before that call loads its own arguments into the
  // same registers.
  for (unsigned n = 1; n < 8; ++n) Store64(base, slots_base + 8 * n, ctx.gpr(3 + n).u64);
  uint32_t format = ctx.r3.u32;
  GuestStackFrame frame(ctx, kDebugBuffer);
  uint32_t buffer = frame.at(0);
  int32_t length = static_cast<int32_t>(
      CallGuest(ctx, base, slots::CrtVsnprintf, {buffer, kDebugBuffer, format, slots_base + 8}));
  // A negative or too large length means the text did not fit, and the buffer may lack its
  // terminator; a length of 1023 still fits.
  if (length < 0 || static_cast<uint32_t>(length) >= kDebugBuffer)
    Store8(base, buffer + kDebugBuffer - 1, 0);
  std::string text(reinterpret_cast<const char*>(rex::GuestToHost(base, buffer)));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Text made up only of line breaks is empty by now and logs nothing. It is passed as an
  // argument, so braces in it are not read as formatting.
  if (!text.empty()) rex::GetLogger("core")->info("Heap: {}", text);
}

TB_GUEST_SIGNED_FUNCTION(HeapCopyLabel, uint32_t buffer, uint32_t size) {
  if (size == 0) return;
  Store8(base, buffer + size - 1, 0);
  // An empty label writes just the first and last byte and leaves those between as they were.
  if (Load8(base, kHeapLabel) == 0) {
    Store8(base, buffer, 0);
    return;
  }
  // A bounded copy: at most size - 1 characters, the rest of them zeros.
  bool ended = false;
  // Once the label ends, zeros are written without reading on: for "ab" and size 8 the loop writes
  // a, b and five zeros, and byte 7 was cleared above. Size 1 skips the loop.
  for (uint32_t i = 0; i + 1 < size; ++i) {
    uint8_t c = ended ? 0 : Load8(base, kHeapLabel + i);
    if (c == 0) ended = true;
    Store8(base, buffer + i, c);
  }
}

TB_GUEST_SIGNED_FUNCTION(HeapCopyContextStack, uint32_t buffer, uint32_t arg2) {
  // Requests above 64 words are cut down without telling the caller, so the rest of its buffer
  // stays unwritten.
  uint32_t count = std::min<uint32_t>(arg2, 64);
  for (uint32_t i = 0; i < count; ++i)
    Store32(base, buffer + 4 * i, Load32(base, kHeapContextStack + 4 * i));
}

TB_GUEST_SIGNED_FUNCTION(HeapCurrentTag) { return Load32(base, kHeapCurrentTag); }

TB_GUEST_SIGNED_FUNCTION(HeapTagList, int32_t tag) {
  int32_t max = static_cast<int32_t>(Load32(base, kHeapTagMax));
  // The maximum itself is a valid tag. Entries are 8 bytes, so tag 3 lies 24 bytes past the loaded
  // base; negative or larger tags give 0.
  return (tag >= 0 && tag <= max) ? Load32(base, kHeapTagLists) + 8u * uint32_t(tag) : 0;
}

// r3 to r6 each hold a separate destination address, and byte i of the context word goes to the
// i-th of them.
TB_GUEST_FUNCTION(HeapContextBytes) {
  for (unsigned i = 0; i < 4; ++i)
    Store8(base, ctx.gpr(3 + i).u32, Load8(base, kHeapContextWord + i));
}

// Reading does not clear the pending values, so a second call returns the same pair until
// something else changes them.
TB_GUEST_SIGNED_FUNCTION(HeapPendingSource, uint32_t arg1, uint32_t arg2) {
  Store32(base, arg1, Load32(base, kHeapPendingSource));
  Store32(base, arg2, Load32(base, kHeapPendingLine));
}
