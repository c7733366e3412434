// The settings taken from a checked save, and the per-user notices.
#include "consolelib/crt.h"
#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "local_players/player_slots.h"
#include "local_players/save_content.h"
#include "render_text/render_text.h"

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
  if (file == fileio::kInvalidHandle) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t size = CallGuest(ctx, base, slots::SystemFileSize, {file, 0});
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
  CallGuest(ctx, base, slots::SystemHandleClose, {file});
  if (read) {
    Store8(base, kSaveThumbnail + 4, 1);
    ctx.r3.u64 = 1;
    return;
  }
  CallGuest(ctx, base, slots::GameFree, {block});
  Store32(base, kSaveThumbnail, 0);
  Store32(base, kSaveThumbnail + 8, 0);
  ctx.r3.u64 = 0;
}

namespace {

constexpr uint32_t kDeviceRecord = 1620;
constexpr uint32_t kSavedGames = 1, kSelectorFlags = 512, kBytesWanted = 0x20000;

}  // namespace

TB_GUEST_FUNCTION(ShowStorageDeviceSelector) {
  const uint32_t slot = ctx.r3.u32;
  rex::FillBytes(base, slot + kDeviceRecord, 0, 28);
  const uint32_t answer =
      CallGuest(ctx, base, slots::__imp__XamShowDeviceSelectorUI,
                {static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kSavedGames, kSelectorFlags, kBytesWanted,
                 slot + static_cast<uint32_t>(offsetof(PlayerSlot, device_id)), slot + kDeviceRecord});
  ctx.r3.u64 = answer == user_services::kRefused ? 0 : 1;
}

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
  if (result == user_services::kPending) {
    ctx.r3.u64 = result;
    return;
  }
  if (result == user_services::kFailed) result = Load32(base, record + 24) & 0xFFFF;
  rex::FillBytes(base, record, 0, 28);
  ctx.r3.u64 = result;
}
