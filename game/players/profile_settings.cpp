// The profile settings of a slot: the read into the slot's copies, the
// values, and the write test of the profile.
#include <algorithm>

#include "consolelib/crt.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "players/profile_settings.h"
#include "image_constants.h"

namespace {

using namespace tb;
using user_services::kPending;

constexpr uint32_t kCompletionSize = 28;

// Success is an extended error of 0; a failed request without one gives its result.
uint32_t extended_error(const uint8_t* base, uint32_t record) {
  const uint32_t result = Load32(base, record);
  if (result == 0) return 0;
  const uint32_t extended = Load32(base, record + 24);
  return extended != 0 ? extended : result;
}

uint32_t read_settings(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t count, uint32_t ids, uint32_t size,
                       uint32_t block, uint32_t record) {
  ctx.r3.u64 = 0;
  ctx.r4.u64 = user;
  ctx.r5.u64 = count;
  ctx.r6.u64 = ids;
  ctx.r7.u64 = size;
  ctx.r8.u64 = block;
  ctx.r9.u64 = record;
  slots::__imp__XamUserReadProfileSettings.Call(ctx, base);
  return ctx.r3.u32;
}

}  // namespace

TB_GUEST_FUNCTION(StartReadProfileSettings) {
  const uint32_t slot = ctx.r3.u32;
  Store32(base, slot + kSlotProfileSize, 0);
  if (SlotAt(base, slot).keeps_profile == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  read_settings(ctx, base, 0, kProfileSettingCount, kProfileSettingIds, slot + kSlotProfileSize, 0,
                slot + kSlotProfileCompletion);
  const uint32_t size = Load32(base, slot + kSlotProfileSize);
  if (Load32(base, slot + kSlotProfileBlock) == 0) {
    Store32(base, slot + kSlotProfileBlock, CallGuest(ctx, base, slots::GameAlloc, {size}));
    Store32(base, kProfileResultSize, size);
  }
  const uint32_t block = Load32(base, slot + kSlotProfileBlock);
  // Without a block there is nothing to read into.
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::FillBytes(base, block, 0, size);
  rex::FillBytes(base, slot + kSlotProfileCompletion, 0, kCompletionSize);
  const uint32_t answer =
      read_settings(ctx, base, static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kProfileSettingCount,
                    kProfileSettingIds, slot + kSlotProfileSize, block, slot + kSlotProfileCompletion);
  ctx.r3.u64 = answer == 0 || answer == kPending ? 1 : 0;
}

TB_GUEST_FUNCTION(FinishReadProfileSettings) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t record = slot + kSlotProfileCompletion;
  if (Load32(base, record) == kPending) {
    ctx.r3.s64 = -1;
    return;
  }
  const bool ok = extended_error(base, record) == 0;
  const uint32_t block = Load32(base, slot + kSlotProfileBlock);
  if (ok && block != 0) {
    const uint32_t returned = Load32(base, block + 4);
    for (uint32_t i = 0; i < kProfileSettingCount; ++i) {
      const uint32_t s = returned + kProfileRecordSize * i;
      const uint32_t d = slot + kSlotProfileCopies + kProfileRecordSize * i;
      const uint32_t id = ImageWord(base, kProfileSettingIds + 4 * i);
      const bool present = Load32(base, s) != 0;
      Store32(base, d, Load32(base, s));
      Store64(base, d + 8, Load64(base, s + 8));
      Store32(base, d + 16, id);
      switch (id >> 28) {
        case 1: Store32(base, d + 32, present ? Load32(base, s + 32) : 0); break;
        case 2: Store64(base, d + 32, present ? Load64(base, s + 32) : 0); break;
        case 3: StoreF64(base, d + 32, present ? LoadF64(base, s + 32) : ImageDouble(base, kConstAC0)); break;
        case 5: StoreF32(base, d + 32, present ? LoadF32(base, s + 32) : ImageFloat(base, kConstA80)); break;
        case 6: {
          const uint32_t to = Load32(base, d + 36);
          const uint32_t from = Load32(base, s + 36);
          if (from == 0) {
            if (to != 0) Store32(base, to, 0);
            Store32(base, d + 32, kProfileBlockBytes);
          } else {
            // The slot's buffer holds 1000 bytes: a longer block is cut there.
            const uint32_t n = std::min(Load32(base, s + 32), kProfileBlockBytes);
            if (to != 0) crt::Memcpy(base, to, from, n);
            Store32(base, d + 32, n);
          }
          break;
        }
        default: break;
      }
    }
  }
  rex::FillBytes(base, record, 0, kCompletionSize);
  ctx.r3.u64 = ok ? 1 : 0;
}

TB_GUEST_FUNCTION(ProfileSettingValue) {
  const uint32_t d = ctx.r3.u32 + kSlotProfileCopies + kProfileRecordSize * ctx.r4.u32;
  switch (Load32(base, d + 16) >> 28) {
    case 1: ctx.r3.u64 = Load32(base, d + 32); break;
    case 2: ctx.r3.u64 = Load64(base, d + 32); break;
    case 6: {
      const uint32_t bytes = Load32(base, d + 36);
      ctx.r3.u64 = bytes != 0 ? Load32(base, bytes) : 0;
      break;
    }
    default: ctx.r3.u64 = 0; break;
  }
}

TB_GUEST_FUNCTION(StartProfileWriteTest) {
  const uint32_t slot = ctx.r3.u32;
  if (SlotAt(base, slot).keeps_profile == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t id = frame.locals();
  const uint32_t size = id + 4;
  Store32(base, id, kProfileWriteTestId);
  Store32(base, size, 0);
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  const uint32_t answer = read_settings(ctx, base, user, 1, id, size, 0, 0);
  if (Load32(base, size) == 0 || answer != user_services::kBufferTooSmall) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t record = slot + kSlotWriteTestRecord;
  rex::FillBytes(base, record, 0, kProfileRecordSize);
  Store32(base, record, 2);
  Store64(base, record + 8, SlotAt(base, slot).online_id);
  Store32(base, record + 16, kProfileWriteTestId);
  const uint32_t written = CallGuest(ctx, base, slots::__imp__XamUserWriteProfileSettings,
                                     {user, 1, record, slot + kSlotProfileCompletion});
  ctx.r3.u64 = written == kPending || written == user_services::kIncomplete ? 1 : 0;
}

TB_GUEST_FUNCTION(PollProfileWriteTest) {
  const uint32_t record = ctx.r3.u32 + kSlotProfileCompletion;
  if (Load32(base, record) == kPending) {
    ctx.r3.s64 = -1;
    return;
  }
  const bool ok = extended_error(base, record) == 0;
  rex::FillBytes(base, record, 0, kCompletionSize);
  ctx.r3.u64 = ok ? 1 : 0;
}
