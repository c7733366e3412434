// The users' context values (what the system shows to a user's friends).
#include <map>
#include <mutex>

#include "consolelib/session_service.h"
#include "consolelib/user_services.h"

namespace tb::user_services {
namespace {

// Answers guest calls about a user's context values, friends, storage device and asynchronous
// results. The handlers that take arguments read them from ctx.r3 upward, and every handler leaves
// its result in ctx.r3. Work that ends later goes through StartRequest, which fills a completion
// record; XGetOverlappedResult then reads that record back. One mutex guards both maps, and it is
// held just for the map access itself.
std::mutex g_mutex;
std::map<std::pair<uint32_t, uint32_t>, uint32_t> g_values;
std::map<uint32_t, std::vector<Friend>> g_friends;

}  // namespace

void SetFriends(uint32_t user, std::vector<Friend> friends) {
  std::lock_guard lock(g_mutex);
  g_friends[user] = std::move(friends);
}

// Hands out a copy, so the caller can go through the list after the lock is gone. A user with no
// list stored gets an empty one.
std::vector<Friend> Friends(uint32_t user) {
  std::lock_guard lock(g_mutex);
  auto it = g_friends.find(user);
  return it == g_friends.end() ? std::vector<Friend>{} : it->second;
}

std::optional<uint32_t> ContextValue(uint32_t user, uint32_t context_id) {
  std::lock_guard lock(g_mutex);
  auto it = g_values.find({user, context_id});
  if (it == g_values.end()) return std::nullopt;
  return it->second;
}

}  // namespace tb::user_services

TB_GUEST_FUNCTION(__imp__XMsgStartIORequest) {
  using namespace tb::user_services;
  const uint32_t service = ctx.r3.u32;
  const uint32_t message = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  const uint32_t block = ctx.r6.u32;
  const uint32_t size = ctx.r7.u32;
  // The session service's other messages.
  if (service == kContextService && message != kSetContextMessage) {
    ctx.r3.u64 = tb::sessions::StartIo(ctx, base, message, record, block, size);
    return;
  }
  // The last word read below is at offset 20, so a block needs at least 20 + 4 = 24 bytes.
  if (service != kContextService || message != kSetContextMessage || block == 0 || size < 24) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  const uint32_t user = Load32(base, block);
  const uint32_t id = Load32(base, block + 16);
  const uint32_t value = Load32(base, block + 20);
  // Without a record the request completes before the call returns.
  if (user >= kUserCount) {
    StartRequest(base, record, kBadArguments, 0, kBadArguments);
    // StartRequest does nothing for a zero record, so the failure has to come back in r3 itself;
    // with a record, r3 says pending and the record carries the error.
    ctx.r3.u64 = record != 0 ? kPending : kFailed;
    return;
  }
  {
    // The inner scope releases the lock before NoteContext, so the session code runs without
    // g_mutex held.
    std::lock_guard lock(g_mutex);
    g_values[{user, id}] = value;
  }
  tb::sessions::NoteContext(user, id, value);
  StartRequest(base, record, kSuccess);
  ctx.r3.u64 = record != 0 ? kPending : kSuccess;
}

TB_GUEST_FUNCTION(__imp__XMsgInProcessCall) {
  using namespace tb::user_services;
  const uint32_t service = ctx.r3.u32;
  const uint32_t message = ctx.r4.u32;
  const uint32_t block = ctx.r5.u32;
  if (service != kFriendsService || message != kFriendsEnumeratorMessage || block == 0) {
    ctx.r3.u64 = kFailed;
    return;
  }
  const uint32_t user = Load32(base, block);
  const uint32_t most = Load32(base, block + 8);
  const uint32_t size_word = Load32(base, block + 12);
  const uint32_t handle_word = Load32(base, block + 16);
  // Cleared ahead of the checks, so a call that fails further down leaves 0 here instead of an old
  // handle.
  if (handle_word != 0) Store32(base, handle_word, 0);
  if (user >= kUserCount || User(user).signin == kSignedOut) {
    ctx.r3.u64 = kNotSignedIn;
    return;
  }
  if (most == 0 || handle_word == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  if (size_word != 0) Store32(base, size_word, most * kFriendRecordSize);
  // The handle carries the user's index: user 2 gets kFriendsEnumeratorHandle + 2.
  Store32(base, handle_word, kFriendsEnumeratorHandle + user);
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(__imp__XGetOverlappedResult) {
  using namespace tb::user_services;
  const uint32_t record = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  const bool wait = ctx.r5.u32 != 0;
  // Waiting does not block: FinishRequest completes a running request on the spot, whatever frames
  // it had left, so the word read next is its result.
  if (record != 0 && wait) FinishRequest(base, record);
  const uint32_t result = record != 0 ? Load32(base, record) : kBadArguments;
  if (result == kPending) {
    ctx.r3.u64 = kIncomplete;
    return;
  }
  // Offset 4 holds the request's second value, which complete stored there.
  if (count != 0 && record != 0) Store32(base, count, Load32(base, record + 4));
  ctx.r3.u64 = result;
}

TB_GUEST_FUNCTION(__imp__XamShowGamerCardUIForXUID) { ctx.r3.u64 = 0; }

TB_GUEST_FUNCTION(__imp__XamShowDeviceSelectorUI) {
  using namespace tb::user_services;
  const uint32_t user = ctx.r3.u32;
  const uint32_t device_word = ctx.r7.u32;
  const uint32_t record = ctx.r8.u32;
  if (user >= kUserCount || device_word == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  Store32(base, device_word, kStorageDevice);
  StartRequest(base, record, kSuccess);
  ctx.r3.u64 = kPending;
}

TB_GUEST_FUNCTION(__imp__XamContentGetDeviceState) {
  using namespace tb::user_services;
  const uint32_t device = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  // An unknown device also returns kPending; its error reaches the game through the record.
  if (device == kStorageDevice)
    StartRequest(base, record, kSuccess);
  else
    StartRequest(base, record, kDeviceNotConnected, 0, kDeviceNotConnected);
  ctx.r3.u64 = kPending;
}
