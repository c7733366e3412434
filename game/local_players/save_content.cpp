// The settings taken from a checked save, and the per-user notices.
#include <algorithm>

#include "consolelib/crt.h"
#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "local_players/player_identity.h"
#include "local_players/player_slots.h"
#include "local_players/save_content.h"
#include "local_players/slot_strings.h"
#include "render_text/render_text.h"

// With a settings address of 0 nothing is copied. The slot is only marked as not in use, and its
// old settings bytes stay in place.
TB_GUEST_FUNCTION(SetPlayerSlotSettings) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t settings = ctx.r4.u32;
  if (settings != 0) crt::Memcpy(base, slot + kSlotSettingsOffset, settings, kSettingsSize);
  SlotAt(base, slot).in_use = settings != 0 ? 1 : 0;
}

// The game has one timed-message slot: a notice is over once it is idle.
TB_GUEST_FUNCTION(ShowUserNotice) {
  const uint32_t pair = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const double duration = ctx.f1.f64;
  // The second byte of the pair records that the message has been posted. The first call posts it,
  // and later calls with the same pair only ask whether it is still showing, so the caller repeats
  // the call until it gets 1.
  if (Load8(base, pair + 1) == 0) {
    ctx.r3.u64 = text;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = 0;
    ctx.f1.f64 = duration;
    TB_CALL(PostTimedMessage);
    Store8(base, pair + 1, 1);
  }
  if (CallGuest(ctx, base, slots::TimedMessageActive, {}) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Both bytes are cleared at the end, so the same pair can carry another notice, which will then
  // be posted afresh.
  Store8(base, pair, 0);
  Store8(base, pair + 1, 0);
  ctx.r3.u64 = 1;
}

// The picture every save carries, read once at start-up; after a failure
// its address and size are 0.
TB_GUEST_FUNCTION(ReadStartupFile) {
  constexpr uint32_t kShareRead = 1, kOpenExisting = 3;
  const uint32_t name = ImageWord(base, kThumbnailFileName);
  ctx.r3.u64 = name;
  ctx.r4.u64 = fileio::kGenericRead;
  ctx.r5.u64 = kShareRead;
  ctx.r6.u64 = 0;
  ctx.r7.u64 = kOpenExisting;
  ctx.r8.u64 = 0;
  ctx.r9.u64 = 0;
  TB_CALL(SystemFileOpen);
  const uint32_t file = ctx.r3.u32;
  // Nothing has been stored at this point, and there is no handle to close.
  if (file == fileio::kInvalidHandle) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t size = CallGuest(ctx, base, slots::SystemFileSize, {file, 0});
  // The size is stored before the block exists, so both failure paths below have to set it back to
  // 0.
  Store32(base, kSaveThumbnail + 8, size);
  const uint32_t block = CallGuest(ctx, base, slots::GameAlloc, {size});
  Store32(base, kSaveThumbnail, block);
  if (block == 0) {
    CallGuest(ctx, base, slots::SystemHandleClose, {file});
    Store32(base, kSaveThumbnail + 8, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const bool read = CallGuest(ctx, base, slots::SystemFileRead, {file, block, size, 0, 0}) != 0;
  // The handle is closed before the result is looked at, so a failed read does not leave the file
  // open.
  CallGuest(ctx, base, slots::SystemHandleClose, {file});
  if (read) {
    // This byte is set only after the read has succeeded, when both the address and the size are
    // valid.
    Store8(base, kSaveThumbnail + 4, 1);
    ctx.r3.u64 = 1;
    return;
  }
  // The block is freed and its address cleared together, so no later save can pick up a freed
  // picture.
  CallGuest(ctx, base, slots::GameFree, {block});
  Store32(base, kSaveThumbnail, 0);
  Store32(base, kSaveThumbnail + 8, 0);
  ctx.r3.u64 = 0;
}

namespace {

// Offset within the player slot of the 28-byte record in which the system reports on a device
// request. The selector and the device query share it, so one request has to be finished before
// the next starts.
constexpr uint32_t kDeviceRecord = 1620;
constexpr uint32_t kSavedGames = 1, kSelectorFlags = 512, kBytesWanted = 0x20000;

}  // namespace

// Starts the selector and returns without waiting for the player. The chosen device goes into the
// slot's device_id and the progress into the record, which PollSlotRequest reads. Both lie in the
// slot, not in a stack frame, because the system writes them after this function has returned. The
// result is 0 only when the request was refused.
TB_GUEST_FUNCTION(ShowStorageDeviceSelector) {
  const uint32_t slot = ctx.r3.u32;
  rex::FillBytes(base, slot + kDeviceRecord, 0, 28);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XamShowDeviceSelectorUI,
                {static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kSavedGames, kSelectorFlags, kBytesWanted,
                 slot + static_cast<uint32_t>(offsetof(PlayerSlot, device_id)), slot + kDeviceRecord});
  ctx.r3.u64 = answer == user_services::kRefused ? 0 : 1;
}

// Device 0 means that none is chosen, and the system is then not asked. A request that is done at
// once and one that is still pending both return 1, and the outcome is read through
// PollSlotRequest.
TB_GUEST_FUNCTION(QueryStorageDeviceState) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t device = SlotAt(base, slot).device_id;
  if (device == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::FillBytes(base, slot + kDeviceRecord, 0, 28);
  const uint32_t answer = CallGuest(ctx, base, slots::__imp__XamContentGetDeviceState, {device, slot + kDeviceRecord});
  ctx.r3.u64 = answer == 0 || answer == user_services::kPending ? 1 : 0;
}

// A failure gives the low half of the extended error; the record is then clear.
TB_GUEST_FUNCTION(PollSlotRequest) {
  const uint32_t record = ctx.r3.u32 + kDeviceRecord;
  uint32_t result = Load32(base, record);
  // A pending record is left untouched, since the system still has to write to it, and the caller
  // can poll again.
  if (result == user_services::kPending) {
    ctx.r3.u64 = result;
    return;
  }
  if (result == user_services::kFailed) result = Load32(base, record + 24) & 0xFFFF;
  // The record is cleared only after the result and the extended error have been read from it. An
  // extended error of 0x80070015, for example, has by now been reduced to 0x0015.
  rex::FillBytes(base, record, 0, 28);
  ctx.r3.u64 = result;
}

namespace {

constexpr uint32_t kEnumBatch = 5;
constexpr uint32_t kDescriptorSize = 308, kDescriptorDevice = 0, kDescriptorDisplayName = 8, kDescriptorFileName = 264;
constexpr uint32_t kFileNameSize = 42;

uint32_t narrow_length(const uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (Load8(base, text + n) != 0) ++n;
  return n;
}

// Creates the user's enumerator and reads its first batch into `items`;
// the item count, and the handle in `handle_word` (0 when none was made).
uint32_t first_batch(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t device, uint32_t locals) {
  // Layout of the caller's frame: three words at 0, 4 and 8, then the items from 16 on. The
  // callers and close_enumerator use the same offsets, so a change here must be made there too.
  const uint32_t size_word = locals, handle_word = locals + 4, count_word = locals + 8, items = locals + 16;
  // Cleared first so that close_enumerator can tell whether an enumerator was created.
  Store32(base, handle_word, 0);
  if (CallGuest(ctx, base, slots::__imp__XamContentCreateEnumerator,
                {user, device, 1, 0, kEnumBatch, size_word, handle_word}) != 0)
    return 0;
  Store32(base, count_word, 0);
  if (CallGuest(ctx, base, slots::__imp__XamEnumerate,
                {Load32(base, handle_word), 0, items, kEnumBatch * kDescriptorSize, count_word, 0}) != 0)
    return 0;
  // The count is held to the batch size because the frame has room for just five items.
  return std::min(Load32(base, count_word), kEnumBatch);
}

// Has to follow first_batch even when that gave 0 items, since the enumerator may have been
// created and only the read have failed.
void close_enumerator(PPCContext& ctx, uint8_t* base, uint32_t locals) {
  const uint32_t handle = Load32(base, locals + 4);
  if (handle != 0) CallGuest(ctx, base, slots::SystemHandleClose, {handle});
}

}  // namespace

// Looks through the first batch on one device for a file whose name begins with the save name, and
// copies the first match to the caller's buffer. Without a match the buffer is not written and the
// result is 0.
TB_GUEST_FUNCTION(EnumerateSaveContent) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t device = ctx.r4.u32;
  const uint32_t out = ctx.r6.u32;
  const uint32_t out_size = ctx.r7.u32;
  // Room for the three words and the whole batch: 16 + 5 * 308 = 1556 bytes.
  GuestFrame frame(ctx, 16 + kEnumBatch * kDescriptorSize);
  const uint32_t locals = frame.locals();
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  const uint32_t count = first_batch(ctx, base, user, device, locals);
  const uint32_t prefix = narrow_length(base, kSaveFileName);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count && found == 0; ++i) {
    // Item i starts at 16 + 308 * i and its file name lies 264 bytes in, so the second item's name
    // is at 16 + 308 + 264 = 588.
    const uint32_t name = locals + 16 + i * kDescriptorSize + kDescriptorFileName;
    // Only the prefix is compared, so a save name with more characters after it matches as well.
    // FindSaveContent asks for the exact name.
    if (crt::Strncmp(base, name, kSaveFileName, prefix) != 0) continue;
    crt::Strncpy(base, out, name, out_size);
    found = 1;
  }
  close_enumerator(ctx, base, locals);
  ctx.r3.u64 = found;
}

TB_GUEST_FUNCTION(FindSaveContent) {
  const uint32_t slot = ctx.r3.u32;
  auto& s = SlotAt(base, slot);
  // Both device ids are cleared before the search, so after a failed search
  // QueryStorageDeviceState answers 0 and does not ask about an old device.
  s.found_device_id = 0;
  s.device_id = 0;
  GuestFrame frame(ctx, 16 + kEnumBatch * kDescriptorSize);
  const uint32_t locals = frame.locals();
  // Device 0 asks for content on any device. The one that holds the save is learned from the
  // matching item.
  const uint32_t count = first_batch(ctx, base, static_cast<uint32_t>(s.user_index.get()), 0, locals);
  uint32_t found = 0;
  for (uint32_t i = 0; i < count && found == 0; ++i) {
    const uint32_t item = locals + 16 + i * kDescriptorSize;
    if (crt::Strcmp(base, item + kDescriptorFileName, kSaveFileName) != 0) continue;
    CallGuest(ctx, base, slots::StringAssignCopy,
              {slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_display_name)), item + kDescriptorDisplayName});
    // The device of the matching item becomes the slot's device, which later device queries use.
    SlotAt(base, slot).device_id = Load32(base, item + kDescriptorDevice);
    CallGuest(ctx, base, slots::BoundedNarrowCopy,
              {slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name)), item + kDescriptorFileName,
               kFileNameSize});
    found = 1;
  }
  close_enumerator(ctx, base, locals);
  ctx.r3.u64 = found;
}
