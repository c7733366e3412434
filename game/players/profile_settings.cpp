// The profile settings of a slot: the read into the slot's copies, the
// values, and the write test of the profile.
#include <algorithm>

#include "consolelib/crt.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "players/profile_settings.h"
#include "net_records/session_record.h"
#include "image_constants.h"
#include "record_reads.h"

namespace {

using namespace tb;
using user_services::kPending;

// Length of the completion record, which the settings read and the write test share within a slot.
constexpr uint32_t kCompletionSize = 28;

// Success is an extended error of 0; a failed request without one gives its result.
static_assert(offsetof(PlayerSlot, profile_size) == kSlotProfileSize && offsetof(PlayerSlot, profile_copies) == kSlotProfileCopies);
// The code reaches these fields both by raw offset and through PlayerSlot, so the two layouts must
// agree.
static_assert(offsetof(PlayerSlot, word648) == kSlotProfileBlock && offsetof(PlayerSlot, profile_overlapped) == kSlotProfileCompletion);
static_assert(offsetof(PlayerSlot, write_test_record) == kSlotWriteTestRecord && sizeof(ProfileSetting) == kProfileRecordSize);

// The first word is the result, and 0 there is success whatever the extended field holds. Callers
// must rule out kPending first, or a running request would look like a failure.
uint32_t extended_error(const uint8_t* base, uint32_t record) {
  const uint32_t result = Load32(base, record);
  if (result == 0) return 0;
  const uint32_t extended = View<OverlappedRecord>(base, record).extended;
  return extended != 0 ? extended : result;
}

// Fills the guest argument registers by hand and takes the answer from r3, so the caller's r3 to
// r9 are overwritten. `size` is the address of a word, not a number, and a `block` of 0 asks only
// for the size needed.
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

// Asks twice: first without a block to learn the size, then with one to start the read. A 1 means
// FinishReadProfileSettings is to be polled for the outcome.
TB_GUEST_SIGNED_FUNCTION(StartReadProfileSettings, uint32_t slot) {
  PlayerSlot& s = SlotAt(base, slot);
  // The size query has to start from 0, as its answer comes back in this same word.
  s.profile_size = 0;
  if (s.keeps_profile == 0) {
    return 0;
  }
  read_settings(ctx, base, 0, kProfileSettingCount, kProfileSettingIds, slot + kSlotProfileSize, 0,
                slot + kSlotProfileCompletion);
  const uint32_t size = s.profile_size;
  // The block is allocated on the first read and stays in the slot for later ones;
  // FinishReadProfileSettings does not free it.
  if (s.word648 == 0) {
    s.word648 = slots::GameAlloc.Call(ctx, base, size);
    Store32(base, kProfileResultSize, size);
  }
  const uint32_t block = s.word648;
  // Without a block there is nothing to read into.
  if (block == 0) {
    return 0;
  }
  rex::FillBytes(base, block, 0, size);
  // Clears whatever the size query left, so that the later poll sees only the outcome of the real
  // read.
  rex::FillBytes(base, slot + kSlotProfileCompletion, 0, kCompletionSize);
  const uint32_t answer =
      read_settings(ctx, base, static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kProfileSettingCount,
                    kProfileSettingIds, slot + kSlotProfileSize, block, slot + kSlotProfileCompletion);
  // An answer of 0 or pending counts as started; any other is a refusal.
  return answer == 0 || answer == kPending ? 1 : 0;
}

// Gives -1 while the read is running, 1 on success and 0 on failure. A failed read leaves the
// slot's copies as they were.
TB_GUEST_SIGNED_FUNCTION(FinishReadProfileSettings, uint32_t slot) {
  const uint32_t record = slot + kSlotProfileCompletion;
  if (Load32(base, record) == kPending) {
    return -1;
  }
  const bool ok = extended_error(base, record) == 0;
  PlayerSlot& slot_record = SlotAt(base, slot);
  const uint32_t block = slot_record.word648;
  if (ok && block != 0) {
    const uint32_t returned = View<ProfileSettingBlock>(base, block).bytes;
    for (uint32_t i = 0; i < kProfileSettingCount; ++i) {
      // The system's returned settings may lie at any address.
      const auto s = ReadRecord<ProfileSetting>(base, returned + kProfileRecordSize * i);
      ProfileSetting& d = slot_record.profile_copies[i];
      // The id comes from the request list, so results are matched by position and an absent
      // setting still gets its id.
      const uint32_t id = ImageWord(base, kProfileSettingIds + 4 * i);
      // A source of 0 marks a setting the profile does not have; numbers then get a default, zero
      // for the integers and an image constant for the floats.
      const bool present = s.source != 0;
      d.source = s.source.get();
      d.user = s.user.get();
      d.id = id;
      // The top four bits of the id give the value's type: an id that starts with hex 5 is a
      // float32.
      switch (id >> 28) {
        case 1: d.value.int32 = present ? s.value.int32.get() : 0; break;
        case 2: d.value.int64 = present ? s.value.int64.get() : 0; break;
        case 3: d.value.float64 = present ? s.value.float64.get() : ImageDouble(base, kConstAC0); break;
        case 5: d.value.float32 = present ? s.value.float32.get() : ImageFloat(base, kConstA80); break;
        case 6: {
          // This address is the slot's own buffer and is never replaced; only its contents and the
          // size change.
          const uint32_t to = d.value.block.bytes;
          const uint32_t from = s.value.block.bytes;
          if (from == 0) {
            // Clearing the first word is enough for ProfileSettingValue, which reads no further
            // into a block.
            if (to != 0) Store32(base, to, 0);
            d.value.block.size = kProfileBlockBytes;
          } else {
            // The slot's buffer holds 1000 bytes: a longer block is cut there.
            const uint32_t n = std::min<uint32_t>(s.value.block.size, kProfileBlockBytes);
            if (to != 0) crt::Memcpy(base, to, from, n);
            d.value.block.size = n;
          }
          break;
        }
        // Other types get their source, user and id, but keep the old value.
        default: break;
      }
    }
  }
  // Emptied because the write test uses the same record next.
  rex::FillBytes(base, record, 0, kCompletionSize);
  return ok ? 1 : 0;
}

// Takes the slot in r3 and the setting's position in r4, and checks neither, so the position must
// be below kProfileSettingCount. Floats give 0, and a block gives its first word.
TB_GUEST_FUNCTION(ProfileSettingValue) {
  const ProfileSetting& d = View<ProfileSetting>(base, ctx.r3.u32 + kSlotProfileCopies + kProfileRecordSize * ctx.r4.u32);
  switch (d.id >> 28) {
    case 1: ctx.r3.u64 = d.value.int32; break;
    case 2: ctx.r3.u64 = d.value.int64; break;
    case 6: {
      const uint32_t bytes = d.value.block.bytes;
      ctx.r3.u64 = bytes != 0 ? Load32(base, bytes) : 0;
      break;
    }
    default: ctx.r3.u64 = 0; break;
  }
}

// First asks for the size of one setting, then starts writing that setting with a zeroed value.
// PollProfileWriteTest reports how the write ended.
TB_GUEST_SIGNED_FUNCTION(StartProfileWriteTest, uint32_t slot) {
  if (SlotAt(base, slot).keeps_profile == 0) {
    return 0;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t id = frame.locals();
  const uint32_t size = id + 4;
  Store32(base, id, kProfileWriteTestId);
  Store32(base, size, 0);
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  const uint32_t answer = read_settings(ctx, base, user, 1, id, size, 0, 0);
  // With no buffer given, the answer wanted is "buffer too small" together with a size; anything
  // else ends the test.
  if (Load32(base, size) == 0 || answer != user_services::kBufferTooSmall) {
    return 0;
  }
  const uint32_t record = slot + kSlotWriteTestRecord;
  // The record lies in the slot and not in the stack frame, because the write may still be running
  // after this routine returns.
  rex::FillBytes(base, record, 0, kProfileRecordSize);
  ProfileSetting& test = SlotAt(base, slot).write_test_record;
  test.source = 2;
  test.user = SlotAt(base, slot).online_id.get();
  test.id = kProfileWriteTestId;
  const uint32_t written = CallGuest(ctx, base, slots::__imp__XamUserWriteProfileSettings,
                                     {user, 1, record, slot + kSlotProfileCompletion});
  // Unlike the read, an answer of 0 does not count as started here.
  return written == kPending || written == user_services::kIncomplete ? 1 : 0;
}

// Shares its completion record with the settings read, so the two must not be under way in one
// slot at the same time.
TB_GUEST_SIGNED_FUNCTION(PollProfileWriteTest, uint32_t slot) {
  const uint32_t record = slot + kSlotProfileCompletion;
  if (Load32(base, record) == kPending) {
    return -1;
  }
  const bool ok = extended_error(base, record) == 0;
  rex::FillBytes(base, record, 0, kCompletionSize);
  return ok ? 1 : 0;
}
