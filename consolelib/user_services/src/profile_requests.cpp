// The profile settings read and write requests over the users' profile files.
#include <algorithm>

#include "consolelib/user_services.h"

namespace {

using namespace tb;
using namespace tb::user_services;

// Serves bulk reads and writes of profile settings on top of ReadProfileSetting and
// WriteProfileSetting. A read works out its output size first and reports it when the caller's
// buffer is missing or too small; otherwise it writes a header, fixed-size records and then a data
// area for settings of type 6. A write takes records with the same offsets for id and value. Once
// past the argument and size checks, both deliver their result through finish.
constexpr uint32_t kRecordSize = 40;
constexpr uint32_t kHeaderSize = 8;

// Reserves a full kProfileBlockLimit for each type 6 id, because the size is settled before any
// setting is read. Three ids with one of type 6 need 8 + 3 * 40 + kProfileBlockLimit bytes. The
// sum is 64-bit, so it is capped rather than wrapped.
uint32_t needed_size(const uint8_t* base, uint32_t ids, uint32_t count) {
  uint64_t size = kHeaderSize + uint64_t{kRecordSize} * count;
  for (uint32_t i = 0; i < count; ++i)
    if (SettingType(Load32(base, ids + 4 * i)) == 6) size += kProfileBlockLimit;
  return static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFF0u));
}

// A request answered at once without a completion record, else through it.
uint32_t finish(uint8_t* base, uint32_t record, uint32_t result) {
  if (record == 0) return result;
  StartRequest(base, record, result, 0, result);
  return kPending;
}

}  // namespace

TB_GUEST_FUNCTION(__imp__XamUserReadProfileSettings) {
  const uint32_t user = ctx.r4.u32;
  const uint32_t count = std::min<uint32_t>(ctx.r5.u32, 64);
  const uint32_t ids = ctx.r6.u32;
  const uint32_t size_word = ctx.r7.u32;
  const uint32_t block = ctx.r8.u32;
  const uint32_t record = ctx.r9.u32;
  if (size_word == 0 || (count != 0 && ids == 0)) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  const uint32_t needed = needed_size(base, ids, count);
  // Tested before sign-in, so a size query with a zero block gets its answer for a signed-out user
  // too.
  if (block == 0 || Load32(base, size_word) < needed) {
    Store32(base, size_word, needed);
    ctx.r3.u64 = kBufferTooSmall;
    return;
  }
  const LocalUser u = User(user);
  if (user >= kUserCount || u.signin == kSignedOut) {
    ctx.r3.u64 = finish(base, record, kNotSignedIn);
    return;
  }
  // A setting that is not found keeps zeros in its value words, and so does the unused part of
  // each data block.
  rex::FillBytes(base, block, 0, needed);
  Store32(base, block, count);
  Store32(base, block + 4, block + kHeaderSize);
  uint32_t data = block + kHeaderSize + kRecordSize * count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = Load32(base, ids + 4 * i);
    const uint32_t out = block + kHeaderSize + kRecordSize * i;
    const auto setting = ReadProfileSetting(u.xuid, id);
    Store32(base, out, setting ? 1 : 0);
    Store64(base, out + 8, user);
    Store32(base, out + 16, id);
    Store8(base, out + 24, static_cast<uint8_t>(SettingType(id)));
    if (!setting) continue;
    switch (SettingType(id)) {
      case 1: Store32(base, out + 32, static_cast<uint32_t>(setting->integer)); break;
      case 2: Store64(base, out + 32, setting->integer); break;
      case 3: StoreF64(base, out + 32, setting->real); break;
      case 5: StoreF32(base, out + 32, static_cast<float>(setting->real)); break;
      case 6: {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(setting->bytes.size()), kProfileBlockLimit);
        rex::WriteBytes(base, data, setting->bytes.data(), n);
        Store32(base, out + 32, n);
        Store32(base, out + 36, n != 0 ? data : 0);
        // Moves on by the whole reserved block, not by n, to match what needed_size counted.
        data += kProfileBlockLimit;
        break;
      }
      default: break;
    }
  }
  ctx.r3.u64 = finish(base, record, kSuccess);
}

TB_GUEST_FUNCTION(__imp__XamUserWriteProfileSettings) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  const uint32_t records = ctx.r5.u32;
  const uint32_t record = ctx.r6.u32;
  const LocalUser u = User(user);
  if (user >= kUserCount || u.signin == kSignedOut) {
    ctx.r3.u64 = finish(base, record, kNotSignedIn);
    return;
  }
  bool ok = true;
  for (uint32_t i = 0; i < count && records != 0; ++i) {
    const uint32_t in = records + kRecordSize * i;
    ProfileSetting s;
    s.id = Load32(base, in + 16);
    s.present = true;
    switch (SettingType(s.id)) {
      case 1: s.integer = Load32(base, in + 32); break;
      case 2: s.integer = Load64(base, in + 32); break;
      case 3: s.real = LoadF64(base, in + 32); break;
      case 5: s.real = LoadF32(base, in + 32); break;
      case 6: {
        const uint32_t n = std::min<uint32_t>(Load32(base, in + 32), kProfileBlockLimit);
        const uint32_t from = Load32(base, in + 36);
        if (from != 0) {
          s.bytes.resize(n);
          rex::ReadBytes(base, from, s.bytes.data(), n);
        }
        break;
      }
      // Continues the for loop: a record of another type is skipped without failing the request.
      default: continue;
    }
    // The call stands left of &&, so later settings are still written after one has failed.
    ok = WriteProfileSetting(u.xuid, s) && ok;
  }
  ctx.r3.u64 = finish(base, record, ok ? kSuccess : kFailed);
}
