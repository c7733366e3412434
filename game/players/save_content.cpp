// The settings taken from a checked save, and the per-user notices.
#include <algorithm>

#include "consolelib/crt.h"
#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "consolelib/kernel.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/save_content.h"
#include "net_records/session_record.h"
#include "players/slot_strings.h"
#include "render_text/render_text.h"
#include "rex/logging.h"

using namespace tb;

// Null settings only mark the slot as not in use; the bytes of the earlier settings stay in it.
// Otherwise the whole block is copied before the mark is set, and the caller keeps its own buffer.
TB_GUEST_SIGNED_FUNCTION(SetPlayerSlotSettings, uint32_t slot, uint32_t settings) {
  if (settings != 0) crt::Memcpy(base, slot + kSlotSettingsOffset, settings, kSettingsSize);
  SlotAt(base, slot).in_use = settings != 0 ? 1 : 0;
}

// The game has one timed-message slot: a notice is over once it is idle.
TB_GUEST_FUNCTION(ShowUserNotice) {
  const uint32_t pair = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const double duration = ctx.f1.f64;
  // Byte +1 of the pair remembers that the text was posted. The routine is called again and again
  // until it answers 1, and without this mark each call would post the message anew.
  if (Load8(base, pair + 1) == 0) {
    slots::PostTimedMessage.Call(ctx, base, text, static_cast<uint8_t>(0), 0u, static_cast<float>(duration));
    Store8(base, pair + 1, 1);
  }
  // The test is on the shared message slot, not on this text, so any other message being shown
  // there also keeps the answer at 0.
  if (slots::TimedMessageActive.Call(ctx, base) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Clearing both bytes readies the pair for another notice; the next call with it would post
  // again.
  Store8(base, pair, 0);
  Store8(base, pair + 1, 0);
  ctx.r3.u64 = 1;
}

// The picture every save carries, read once at start-up; after a failure
// its address and size are 0.
TB_GUEST_SIGNED_FUNCTION(ReadStartupFile) {
  constexpr uint32_t kShareRead = 1, kOpenExisting = 3;
  const uint32_t name = ImageWord(base, kThumbnailFileName);
  const uint32_t file =
      CallGuest(ctx, base, slots::SystemFileOpen, {name, fileio::kGenericRead, kShareRead, 0, kOpenExisting, 0, 0});
  // Nothing has been stored yet at this point, so the thumbnail words keep the values they had
  // before the call.
  if (file == fileio::kInvalidHandle) return 0;
  const uint32_t size = CallGuest(ctx, base, slots::SystemFileSize, {file, 0});
  // The size is stored before the block exists, which is why each later failure has to set it back
  // to 0.
  Store32(base, kSaveThumbnail + 8, size);
  const uint32_t block = slots::GameAlloc.Call(ctx, base, size);
  Store32(base, kSaveThumbnail, block);
  if (block == 0) {
    CallGuest(ctx, base, slots::SystemHandleClose, {file});
    Store32(base, kSaveThumbnail + 8, 0);
    return 0;
  }
  const bool read = CallGuest(ctx, base, slots::SystemFileRead, {file, block, size, 0, 0}) != 0;
  // Closing before the result is looked at lets success and failure share one close.
  CallGuest(ctx, base, slots::SystemHandleClose, {file});
  if (read) {
    // From here the block stays allocated, because WriteSaveContent hands its address and size to
    // the system with each save.
    Store8(base, kSaveThumbnail + 4, 1);
    return 1;
  }
  slots::GameFree.Call(ctx, base, block);
  // Address and size are cleared along with the free, so that WriteSaveContent cannot pass on a
  // block that is gone.
  Store32(base, kSaveThumbnail, 0);
  Store32(base, kSaveThumbnail + 8, 0);
  return 0;
}

namespace {

// One 28-byte completion record in the slot serves both the device selector and the device state
// query, and PollSlotRequest reads it. Only one of the two may be under way at a time.
constexpr uint32_t kDeviceRecord = 1620;
// 0x20000 is 131072 bytes, or 128 KB, the room the selector is told the save needs.
constexpr uint32_t kSavedGames = 1, kSelectorFlags = 512, kBytesWanted = 0x20000;

}  // namespace

// An answer of 1 means the request was taken, not that a device was chosen. The system writes the
// choice to the slot's device_id, and PollSlotRequest tells when it is done.
TB_GUEST_SIGNED_FUNCTION(ShowStorageDeviceSelector, uint32_t slot) {
  rex::FillBytes(base, slot + kDeviceRecord, 0, 28);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XamShowDeviceSelectorUI,
                {static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kSavedGames, kSelectorFlags, kBytesWanted,
                 slot + static_cast<uint32_t>(offsetof(PlayerSlot, device_id)), slot + kDeviceRecord});
  return answer == user_services::kRefused ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(QueryStorageDeviceState, uint32_t slot) {
  const uint32_t device = SlotAt(base, slot).device_id;
  // Device 0 stands for no choice, which is how FindSaveContent leaves the slot when it finds
  // nothing, so the system is not asked.
  if (device == 0) {
    return 0;
  }
  rex::FillBytes(base, slot + kDeviceRecord, 0, 28);
  const uint32_t answer = CallGuest(ctx, base, slots::__imp__XamContentGetDeviceState, {device, slot + kDeviceRecord});
  // A query that finishes at once counts as started too; the caller collects both kinds through
  // PollSlotRequest.
  return answer == 0 || answer == user_services::kPending ? 1 : 0;
}

// A failure gives the low half of the extended error; the record is then clear.
TB_GUEST_SIGNED_FUNCTION(PollSlotRequest, uint32_t slot) {
  const uint32_t record = slot + kDeviceRecord;
  uint32_t result = Load32(base, record);
  if (result == user_services::kPending) {
    return result;
  }
  // An extended error of 0x80070015 comes out as 0x15, or 21. It has to be read before the record
  // is cleared below.
  if (result == user_services::kFailed) result = View<OverlappedRecord>(base, record).extended & 0xFFFF;
  // A result is handed out once. Another poll would read 0, the same as success, so the caller
  // must keep the first final answer.
  rex::FillBytes(base, record, 0, 28);
  return result;
}

namespace {

// One batch takes 5 * 308 = 1540 bytes of the guest frame, after 16 bytes for the size, handle and
// count words. Saves beyond the first five items are not looked at.
constexpr uint32_t kEnumBatch = 5;
constexpr uint32_t kDescriptorSize = 308, kDescriptorDisplayName = 8, kDescriptorFileName = 264;
constexpr uint32_t kFileNameSize = 42;

// A content descriptor of the saved-game enumeration and requests.
struct ContentDescriptor {
  be<uint32_t> device;
  be<uint32_t> content_type;  // +4
  uint8_t display_name[256];  // +8 wide
  char file_name[kFileNameSize];  // +264
  uint8_t unused306[2];
};
// The routines below reach these fields by adding the constants to guest addresses, so struct and
// constants must change together: 8 + 256 = 264, and 264 + 42 + 2 = 308.
static_assert(offsetof(ContentDescriptor, display_name) == kDescriptorDisplayName &&
              offsetof(ContentDescriptor, file_name) == kDescriptorFileName &&
              sizeof(ContentDescriptor) == kDescriptorSize);

uint32_t narrow_length(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (Load8(base, text + n) != 0) ++n;
  return n;
}

// Creates the user's enumerator and reads its first batch into `items`;
// the item count, and the handle in `handle_word` (0 when none was made).
uint32_t first_batch(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t device, uint32_t locals) {
  // Both callers reserve this layout in their frames, and close_enumerator finds the handle again
  // at +4.
  const uint32_t size_word = locals, handle_word = locals + 4, count_word = locals + 8, items = locals + 16;
  // Cleared first so that close_enumerator has nothing to close when no enumerator could be made.
  Store32(base, handle_word, 0);
  if (CallGuest(ctx, base, slots::__imp__XamContentCreateEnumerator,
                {user, device, 1, 0, kEnumBatch, size_word, handle_word}) != 0)
    return 0;
  Store32(base, count_word, 0);
  if (CallGuest(ctx, base, slots::__imp__XamEnumerate,
                {Load32(base, handle_word), 0, items, kEnumBatch * kDescriptorSize, count_word, 0}) != 0)
    return 0;
  // The cap keeps the callers' loops inside the five-item buffer. A failed enumeration answers 0
  // but leaves the handle open, so callers run close_enumerator whatever the count.
  return std::min(Load32(base, count_word), kEnumBatch);
}

void close_enumerator(PPCContext& ctx, uint8_t* base, uint32_t locals) {
  const uint32_t handle = Load32(base, locals + 4);
  if (handle != 0) CallGuest(ctx, base, slots::SystemHandleClose, {handle});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(EnumerateSaveContent, uint32_t slot, uint32_t device, uint32_t, uint32_t out,
                         uint32_t out_size) {
  GuestFrame frame(ctx, 16 + kEnumBatch * kDescriptorSize);
  const uint32_t locals = frame.locals();
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  const uint32_t count = first_batch(ctx, base, user, device, locals);
  // Only the length of the fixed name is compared, so any file name that begins with it matches.
  // FindSaveContent, by contrast, wants the whole name equal.
  const uint32_t prefix = narrow_length(base, kSaveFileName);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count && found == 0; ++i) {
    const uint32_t name = locals + 16 + i * kDescriptorSize + kDescriptorFileName;
    if (crt::Strncmp(base, name, kSaveFileName, prefix) != 0) continue;
    // The first match ends the loop. With no match `out` is left as it was, so the caller must go
    // by the return value.
    crt::Strncpy(base, out, name, out_size);
    found = 1;
  }
  close_enumerator(ctx, base, locals);
  return found;
}

TB_GUEST_SIGNED_FUNCTION(FindSaveContent, uint32_t slot) {
  auto& s = SlotAt(base, slot);
  s.found_device_id = 0;
  // Cleared before the search, so that a user without a save ends up with no device instead of an
  // earlier one.
  s.device_id = 0;
  GuestFrame frame(ctx, 16 + kEnumBatch * kDescriptorSize);
  const uint32_t locals = frame.locals();
  // Device 0 names no particular device; the matching item then tells which one holds the save.
  const uint32_t count = first_batch(ctx, base, static_cast<uint32_t>(s.user_index.get()), 0, locals);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count && found == 0; ++i) {
    const uint32_t item = locals + 16 + i * kDescriptorSize;
    if (crt::Strcmp(base, item + kDescriptorFileName, kSaveFileName) != 0) continue;
    // Display name, device and file name are all taken from the item, since StartReadSaveContent
    // later opens the content by exactly these three.
    CallGuest(ctx, base, slots::StringAssignCopy,
              {slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_display_name)), item + kDescriptorDisplayName});
    SlotAt(base, slot).device_id = View<ContentDescriptor>(base, item).device;
    slots::BoundedNarrowCopy.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name)),
                                  item + kDescriptorFileName, static_cast<int32_t>(kFileNameSize));
    found = 1;
  }
  close_enumerator(ctx, base, locals);
  return found;
}

namespace {

using user_services::kFailed;
using user_services::kPending;

// A save request lives inside its slot and is driven by polling. A start routine fills it and
// opens the content with step 0; ReadSaveContent or WriteSaveContent is then called until it no
// longer answers kPending. Step 1 is the file transfer, and step 2, for writes only, is the
// picture.
constexpr uint32_t kSlotRequest = offsetof(PlayerSlot, save_request);
constexpr uint32_t kRequestRecord = offsetof(SaveRequest, record);
constexpr uint32_t kRequestFileRecord = offsetof(SaveRequest, file_record);
constexpr uint32_t kRequestDescriptor = offsetof(SaveRequest, descriptor);
constexpr uint32_t kRequestBytesRead = offsetof(SaveRequest, bytes_read);
constexpr uint32_t kOpenExistingContent = 3;
constexpr uint32_t kCreateAlwaysContent = 2 | 0x10 | 0x20;  // and no transfer either way
constexpr uint32_t kShareRead = 1, kOverlappedFlags = 0x60000000;
constexpr uint32_t kPathSize = 32;
// Counted in two-byte characters: 128 of them fill the descriptor's 256 bytes.
constexpr uint32_t kDisplayNameUnits = 128;

SaveRequest& request_at(uint8_t* base, uint32_t request) { return View<SaveRequest>(base, request); }

// Unfinished work shows as either of two codes, so a poll that tested only one could take a
// running request for a failed one.
bool running(uint32_t r) { return r == user_services::kIncomplete || r == kPending; }

// With `wait` set the call blocks until the operation ends; without it, it is a poll whose answer
// goes through running().
uint32_t content_result(PPCContext& ctx, uint8_t* base, uint32_t request, bool wait) {
  return CallGuest(ctx, base, slots::__imp__XGetOverlappedResult, {request + kRequestRecord, 0, wait ? 1u : 0u});
}

void close_handle(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  CallGuest(ctx, base, slots::SystemHandleClose, {handle});
}

// Closing is an overlapped operation on the same record the open used, so an earlier result must
// be read before this call.
void close_content(PPCContext& ctx, uint8_t* base, uint32_t request) {
  CallGuest(ctx, base, slots::__imp__XamContentClose, {kContentRootName, request + kRequestRecord});
}

// A fresh completion record that signals the request's event.
void clear_record(uint8_t* base, uint32_t request) {
  rex::FillBytes(base, request + kRequestRecord, 0, 28);
  // The event has to be in the request already, so new_event comes before this in each caller.
  // Zeroing the record also removes the result of the previous operation.
  Store32(base, request + kRequestRecord + 12, request_at(base, request).event);
}

void fill_descriptor(PPCContext& ctx, uint8_t* base, uint32_t display, uint32_t file, uint32_t request) {
  const uint32_t d = request + kRequestDescriptor;
  // Clearing the whole descriptor first leaves the name empty when `display` is 0 and no old text
  // behind a shorter name.
  rex::FillBytes(base, d, 0, kDescriptorSize);
  if (display != 0) slots::BoundedWideCopy.Call(ctx, base, d + kDescriptorDisplayName, display,
                                                static_cast<int32_t>(kDisplayNameUnits));
  slots::BoundedNarrowCopy.Call(ctx, base, d + kDescriptorFileName, file, static_cast<int32_t>(kFileNameSize));
  auto& descriptor = View<ContentDescriptor>(base, d);
  // The device is taken from the request, so it must be set there before this is called.
  descriptor.device = request_at(base, request).device;
  descriptor.content_type = user_services::kSavedGameContent;
}

uint32_t new_event(PPCContext& ctx, uint8_t* base) {
  return CallGuest(ctx, base, slots::SystemEventCreate, {0, 0, 0, 0});
}

// "<root>:\<file>" in a 32-byte buffer, cut at 31 bytes.
void build_path(PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t path) {
  CallGuest(ctx, base, slots::CrtSnprintf,
            {path, kPathSize, kSavePathFormat, kContentRootName, request + kRequestDescriptor + kDescriptorFileName});
  // Ends the path even when the formatted text fills the whole buffer.
  Store8(base, path + kPathSize - 1, 0);
}

uint32_t open_file(PPCContext& ctx, uint8_t* base, uint32_t path, uint32_t access, uint32_t share,
                   uint32_t disposition) {
  return CallGuest(ctx, base, slots::SystemFileOpen, {path, access, share, 0, disposition, kOverlappedFlags, 0});
}

bool last_error_running(PPCContext& ctx, uint8_t* base) {
  // Must follow the failed call directly, because another system call in between could replace the
  // last error.
  return running(CallGuest(ctx, base, slots::SystemLastError, {}));
}

// Lends the next of the four work buffers; 0 when all are out.
uint32_t borrow_buffer(uint8_t* base) {
  const uint32_t in_use = Load32(base, kSlotBuffersInUse);
  // With two buffers out, the word at +8 is lent and the count becomes 3. At four the count is
  // left alone, so a refusal does not disturb it.
  if (in_use >= kSlotWorkBufferCount) return 0;
  Store32(base, kSlotBuffersInUse, in_use + 1);
  return Load32(base, kSlotWorkBuffers + 4 * in_use);
}

uint32_t start_content(PPCContext& ctx, uint8_t* base, uint32_t display, uint32_t file, uint32_t request,
                       bool create) {
  auto& r = request_at(base, request);
  // Only creating a save reports a refusal, so opening one leaves the mark untouched.
  if (create) r.denied = 0;
  r.event = new_event(ctx, base);
  if (r.event == 0) return 0;
  clear_record(base, request);
  fill_descriptor(ctx, base, display, file, request);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XamContentCreateEx,
                {r.user, kContentRootName, request + kRequestDescriptor,
                 create ? kCreateAlwaysContent : kOpenExistingContent, 0, 0, request + kRequestRecord});
  // An open has to be pending to count as started, while a create may also have finished at once
  // with 0.
  if (answer == kPending || (create && answer == 0)) {
    // Sends the first poll to the stage that waits for the content.
    request_at(base, request).step = 0;
    return 1;
  }
  // No poll follows a failed start, so the event is released here.
  close_handle(ctx, base, request_at(base, request).event);
  // Lets the caller tell a refusal by the system from other failures, which all answer 0 as well.
  if (create && answer == user_services::kRefused) request_at(base, request).denied = 1;
  return 0;
}

// A failed read or write closes everything it opened: the file (a file
// being written is then dropped), the content and the event, so the root
// is free for the next save.
uint32_t fail_request(PPCContext& ctx, uint8_t* base, uint32_t request, bool file_open) {
  // The order matters: the file lies inside the content and closes first, then the content. The
  // wait below needs the event, which is therefore closed last. `file_open` is false when the file
  // handle is invalid.
  if (file_open) close_handle(ctx, base, request_at(base, request).file);
  close_content(ctx, base, request);
  content_result(ctx, base, request, true);
  close_handle(ctx, base, request_at(base, request).event);
  return kFailed;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StartReadSaveContent, uint32_t slot) {
  const uint32_t request = slot + kSlotRequest;
  // Wipes the whole request, so buffer, size, device and user have to be set after this line.
  rex::FillBytes(base, request, 0, sizeof(SaveRequest));
  const uint32_t buffer = borrow_buffer(base);
  if (buffer == 0) {
    return 0;
  }
  auto& r = request_at(base, request);
  r.buffer = buffer;
  // The buffers are reused, so data from an earlier request is removed before the read.
  rex::FillBytes(base, buffer, 0, kSettingsSize);
  // The size a save must have. ReadSaveContent holds both the file's size and the bytes read
  // against it.
  r.size = Load32(base, kSlotBufferSizeWord);
  r.device = SlotAt(base, slot).device_id.get();
  // User and device must be in place before the call below, which reads them from the request.
  r.user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  return slots::StartOpenSaveContent.Call(ctx, base,
                                          static_cast<uint32_t>(SlotAt(base, slot).save_display_name.chars),
                                          slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name)), request);
}

TB_GUEST_SIGNED_FUNCTION(StartOpenSaveContent, uint32_t display, uint32_t file, uint32_t request) {
  return start_content(ctx, base, display, file, request, false);
}

TB_GUEST_SIGNED_FUNCTION(StartCreateSaveContent, uint32_t display, uint32_t file, uint32_t request) {
  return start_content(ctx, base, display, file, request, true);
}

// One polling step of a read: kPending asks for another call, 0 means the settings are in the
// request's buffer, and kFailed means everything opened has been closed again.
TB_GUEST_FUNCTION(ReadSaveContent) {
  const uint32_t request = ctx.r3.u32;
  GuestFrame frame(ctx, kPathSize + 16);
  const uint32_t path = frame.locals(), count = path + kPathSize;
  auto& r = request_at(base, request);
  if (r.step == 1) {
    Store32(base, count, 0);
    if (CallGuest(ctx, base, slots::SystemFileOverlappedResult, {r.file, request + kRequestFileRecord, count, 0}) ==
        0) {
      // A zero from the result query means either still running or failed, and the last error
      // decides. Only a real failure tears the request down.
      ctx.r3.u64 = last_error_running(ctx, base) ? kPending : fail_request(ctx, base, request, true);
      return;
    }
    close_handle(ctx, base, r.file);
    close_content(ctx, base, request);
    // Waits for the content to finish closing, so the root name is free again and the event is no
    // longer needed when it is closed.
    const uint32_t closed = content_result(ctx, base, request, true);
    close_handle(ctx, base, request_at(base, request).event);
    // A short read fails even if the close went well: with a size of 1000, a count of 999 gives
    // kFailed. With equal counts the result of the close is the answer.
    ctx.r3.u64 = Load32(base, count) != request_at(base, request).size ? kFailed : closed;
    return;
  }
  const uint32_t opened = content_result(ctx, base, request, false);
  if (running(opened)) {
    ctx.r3.u64 = kPending;
    return;
  }
  if (opened != 0) {
    // The content did not open, so there is neither file nor content to close, only the event.
    close_handle(ctx, base, request_at(base, request).event);
    ctx.r3.u64 = kFailed;
    return;
  }
  build_path(ctx, base, request, path);
  const uint32_t file = open_file(ctx, base, path, fileio::kGenericRead, kShareRead, fileio::kOpenExisting);
  // Stored before the checks below, because fail_request takes the handle from the request.
  request_at(base, request).file = file;
  if (file == fileio::kInvalidHandle) {
    ctx.r3.u64 = fail_request(ctx, base, request, false);
    return;
  }
  // A file longer than the save would pass the byte count: its size must match.
  if (CallGuest(ctx, base, slots::SystemFileSize, {file, 0}) != request_at(base, request).size) {
    ctx.r3.u64 = fail_request(ctx, base, request, true);
    return;
  }
  // A zeroed file record also puts the offset at 0, so the read starts at the beginning of the
  // file.
  rex::FillBytes(base, request + kRequestFileRecord, 0, 20);
  const auto& q = request_at(base, request);
  const bool started = CallGuest(ctx, base, slots::SystemFileRead,
                                 {file, q.buffer, q.size, request + kRequestBytesRead, request + kRequestFileRecord}) != 0;
  // A read that completes at once and one still in progress both go on to step 1, where the byte
  // count is collected.
  if (!started && !last_error_running(ctx, base)) {
    ctx.r3.u64 = fail_request(ctx, base, request, true);
    return;
  }
  request_at(base, request).step = 1;
  ctx.r3.u64 = kPending;
}

TB_GUEST_SIGNED_FUNCTION(StartWriteSaveContent, uint32_t slot) {
  const uint32_t request = slot + kSlotRequest;
  rex::FillBytes(base, request, 0, sizeof(SaveRequest));
  slots::SetPlayerOptionBit.Call(ctx, base, slot, 2, static_cast<uint32_t>(0));
  // Set in the slot before the copy below, so the magic is part of the saved bytes.
  SlotAt(base, slot).settings.magic = kSaveMagic;
  const uint32_t buffer = borrow_buffer(base);
  if (buffer == 0) {
    return 0;
  }
  request_at(base, request).buffer = buffer;
  // The write works from this copy, so changes to the slot's settings while it runs do not reach
  // the file.
  crt::Memcpy(base, buffer, slot + kSlotSettingsOffset, kSettingsSize);
  // The checksum takes the first four bytes of the buffer and covers the bytes from +4 on, so it
  // does not include itself. It must follow the copy, which would overwrite it, and it goes into
  // the buffer only, not back into the slot.
  Store32(base, buffer, slots::Crc32Block.Call(ctx, base, buffer + 4, kSaveCheckedBytes));
  const uint32_t display = slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_display_name));
  const uint32_t file = slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name));
  // Both names are set to the fixed ones, replacing whatever FindSaveContent had put into the
  // slot.
  CallGuest(ctx, base, slots::StringAssignCopy, {display, kContentDisplayName});
  slots::BoundedNarrowCopy.Call(ctx, base, file, kSaveFileName, static_cast<int32_t>(kFileNameSize));
  auto& r = request_at(base, request);
  r.device = SlotAt(base, slot).device_id.get();
  r.size = Load32(base, kSlotBufferSizeWord);
  r.user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  return slots::StartCreateSaveContent.Call(ctx, base,
                                            static_cast<uint32_t>(SlotAt(base, slot).save_display_name.chars),
                                    file, request);
}

// One polling step of a write. Returning kPending leaves all handles open for the next call.
// Breaking out of the switch runs the shared close at the end, while fail_request does its own
// closing and is returned directly.
TB_GUEST_SIGNED_FUNCTION(WriteSaveContent, uint32_t request) {
  GuestFrame frame(ctx, kPathSize + 16);
  const uint32_t path = frame.locals(), count = path + kPathSize;
  bool failed = false;
  uint32_t result = kFailed;
  switch (request_at(base, request).step.get()) {
    case 0: {
      const uint32_t created = content_result(ctx, base, request, false);
      if (running(created)) {
        return kPending;
      }
      if (created != 0) {
        // The refusal may arrive only when the pending create finishes, so the mark is set here as
        // well as in start_content.
        if (created == user_services::kRefused) request_at(base, request).denied = 1;
        failed = true;
        break;
      }
      build_path(ctx, base, request, path);
      // Opened without sharing, so no other open of the file succeeds while it is being written.
      const uint32_t file = open_file(ctx, base, path, fileio::kGenericWrite, 0, fileio::kCreateAlways);
      request_at(base, request).file = file;
      if (file == fileio::kInvalidHandle) {
        failed = true;
        break;
      }
      rex::FillBytes(base, request + kRequestFileRecord, 0, 20);
      const auto& q = request_at(base, request);
      const bool started =
          CallGuest(ctx, base, slots::SystemFileWrite, {file, q.buffer, q.size, 0, request + kRequestFileRecord}) != 0;
      if (started || CallGuest(ctx, base, slots::SystemLastError, {}) == kPending) {
        request_at(base, request).step = 1;
        return kPending;
      }
      // The shared end closes only the content and the event, so the file must be closed here.
      close_handle(ctx, base, file);
      failed = true;
      break;
    }
    case 1: {
      auto& r = request_at(base, request);
      Store32(base, count, 0);
      if (CallGuest(ctx, base, slots::SystemFileOverlappedResult, {r.file, request + kRequestFileRecord, count, 0}) ==
          0) {
        if (last_error_running(ctx, base)) {
          return kPending;
        }
        return fail_request(ctx, base, request, true);
      }
      // Success needs the full byte count; a write that stored only part of the buffer is treated
      // as failed.
      if (content_result(ctx, base, request, true) != 0 || Load32(base, count) != request_at(base, request).size) {
        return fail_request(ctx, base, request, true);
      }
      // The save is whole once its file closes; the picture comes after. A
      // file that could not be put in place (a full disk) left the old save,
      // and the write failed.
      if (CallGuest(ctx, base, slots::SystemHandleClose, {request_at(base, request).file}) == 0) {
        failed = true;
        break;
      }
      close_handle(ctx, base, request_at(base, request).event);
      // The picture gets an event of its own. It must be stored before clear_record, which copies
      // it into the completion record.
      request_at(base, request).event = new_event(ctx, base);
      if (request_at(base, request).event == 0) {
        failed = true;
        break;
      }
      clear_record(base, request);
      // Address and size of the picture are those ReadStartupFile left behind.
      const uint32_t answer = CallGuest(
          ctx, base, slots::__imp__XamContentSetThumbnail,
          {request_at(base, request).user, request + kRequestDescriptor, Load32(base, kSaveThumbnail),
           Load32(base, kSaveThumbnail + 8), request + kRequestRecord});
      if (answer == kPending) {
        request_at(base, request).step = 2;
        return kPending;
      }
      close_handle(ctx, base, request_at(base, request).event);
      failed = true;
      break;
    }
    case 2: {
      const uint32_t pictured = content_result(ctx, base, request, false);
      if (running(pictured)) {
        return kPending;
      }
      // The settings file is closed by now, so only the picture is still in question, yet its
      // failure makes the whole write answer kFailed.
      result = pictured == 0 ? 0 : kFailed;
      break;
    }
    default:
      // A step outside 0 to 2 ends the request as a failure.
      failed = true;
      break;
  }
  if (failed) result = kFailed;
  close_content(ctx, base, request);
  close_handle(ctx, base, request_at(base, request).event);
  return result;
}

// The caller must have set the request's user and device: the descriptor takes the device from it
// and the delete call the user. An answer of 1 means PollDeleteSaveContent has to be called until
// it answers 1.
TB_GUEST_SIGNED_FUNCTION(DeleteSaveContent, uint32_t display, uint32_t file, uint32_t request) {
  fill_descriptor(ctx, base, display, file, request);
  request_at(base, request).event = new_event(ctx, base);
  clear_record(base, request);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XamContentDelete,
                {request_at(base, request).user, request + kRequestDescriptor, request + kRequestRecord});
  // The event stays open in both cases, even for a delete that is already done, and the poll
  // closes it.
  if (answer == 0 || answer == kPending) {
    return 1;
  }
  close_handle(ctx, base, request_at(base, request).event);
  // Zeroed so that the request does not keep a closed handle.
  request_at(base, request).event = 0;
  return 0;
}

// Answers 1 once the delete has ended, whether or not it worked; a failure shows only in the log.
// After that the event is gone, so the request must not be polled again.
TB_GUEST_SIGNED_FUNCTION(PollDeleteSaveContent, uint32_t request) {
  const uint32_t result = content_result(ctx, base, request, false);
  if (running(result)) {
    return 0;
  }
  // The extended error is the last word, at +24, of the 28-byte completion record.
  if (result != 0)
    rex::GetLogger("players")->warn("An older save could not be deleted: {} (extended {:#x})", result,
                                    Load32(base, request + kRequestRecord + 24));
  close_handle(ctx, base, request_at(base, request).event);
  request_at(base, request).event = 0;
  return 1;
}
