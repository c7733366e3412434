// Local users, the notification queue and the asynchronous requests.
#include <algorithm>
#include <array>
#include <deque>
#include <mutex>

#include "consolelib/kernel.h"
#include "consolelib/user_services.h"

namespace tb::user_services {
namespace {

// Holds the local users, the notification queue and the running requests in one Services object,
// and answers the guest's sign-in, name, privilege and notification calls from it. StartRequest
// marks a record pending, EndFrame counts it down and completes it, and FinishRequest completes it
// early. XNotifyGetNext calls EndFrame when it has nothing to hand out, so the game's own polling
// moves requests forward. The mutex is not recursive: code that holds it must not call a function
// here that locks it again.
struct Request {
  uint32_t record, result, second, extended, frames_left;
};

struct Services {
  std::mutex mutex;
  std::array<LocalUser, kUserCount> users;
  std::deque<std::pair<uint32_t, uint32_t>> notifications;
  std::vector<Request> requests;
  std::vector<LocalUser> profiles;
  uint32_t completion_frames = 2;
};

Services& services() {
  static Services* s = new Services;  // outlives every guest thread
  return *s;
}

// Runs with the services mutex held. The first word goes last, since a poller takes any value
// other than kPending there as finished, and the event is set after all three words are in place.
void complete(uint8_t* base, const Request& r) {
  Store32(base, r.record + 4, r.second);
  Store32(base, r.record + 24, r.extended);
  Store32(base, r.record, r.result);
  // The record's event, when it has one, tells a waiter.
  if (const uint32_t event = Load32(base, r.record + 12)) kernel::SetEvent(event);
}

}  // namespace

void SetUser(uint32_t index, const LocalUser& user) {
  if (index >= kUserCount) return;
  auto& s = services();
  std::lock_guard lock(s.mutex);
  s.users[index] = user;
  // The parameter has one bit per user: index 2 posts 1 << 2 = 4.
  s.notifications.emplace_back(kNotifySigninChanged, 1u << index);
}

void SetUpLocalPlayer(std::string name) {
  SetUser(0, {kSignedInLocally, std::move(name), kLocalPlayerId, {}});
}

// Changes the name in place and, unlike SetUser, posts no sign-in notification. A signed-out user
// is refused.
bool SetUserName(uint32_t index, std::string name) {
  if (index >= kUserCount) return false;
  auto& s = services();
  std::lock_guard lock(s.mutex);
  if (s.users[index].signin == kSignedOut) return false;
  s.users[index].name = std::move(name);
  return true;
}

// An index out of range gives a default LocalUser, which is why callers test the index themselves
// as well.
LocalUser User(uint32_t index) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  return index < kUserCount ? s.users[index] : LocalUser{};
}

void SetLocalProfiles(std::vector<LocalUser> profiles) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  s.profiles = std::move(profiles);
}

std::vector<LocalUser> LocalProfiles() {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  return s.profiles;
}

void PostNotification(uint32_t id, uint32_t parameter) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  s.notifications.emplace_back(id, parameter);
}

size_t PendingNotifications() {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  return s.notifications.size();
}

// Requests still running are dropped without being completed. CloseAllContent and SetFriends are
// called under this mutex, so neither may take it; SetFriends locks its own.
void Reset() {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  s.users = {};
  s.notifications.clear();
  s.requests.clear();
  s.profiles.clear();
  s.completion_frames = 2;
  CloseAllContent();
  for (uint32_t u = 0; u < kUserCount; ++u) SetFriends(u, {});
}

void SetCompletionFrames(uint32_t frames) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  s.completion_frames = frames;
}

void StartRequest(uint8_t* base, uint32_t record, uint32_t result, uint32_t second, uint32_t extended) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  // The frame count is copied here, so SetCompletionFrames affects later requests and not those
  // already running.
  const Request r{record, result, second, extended, s.completion_frames};
  if (record == 0) return;
  // A record used again belongs to its new request only.
  std::erase_if(s.requests, [record](const Request& old) { return old.record == record; });
  if (r.frames_left == 0) {
    complete(base, r);
    return;
  }
  Store32(base, record, kPending);
  s.requests.push_back(r);
}

// With the default of 2 frames, the first call takes a request from 2 to 1 and keeps it, and the
// second takes it to 0 and completes it. Queued requests start above 0, because StartRequest
// completes zero-frame ones itself, so the decrement cannot wrap.
void EndFrame(uint8_t* base) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  std::vector<Request> running;
  for (auto& r : s.requests) {
    if (--r.frames_left == 0)
      complete(base, r);
    else
      running.push_back(r);
  }
  s.requests = std::move(running);
}

// Removing the request keeps EndFrame from completing it a second time. False means that no
// request is running for this record.
bool FinishRequest(uint8_t* base, uint32_t record) {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  auto it = std::find_if(s.requests.begin(), s.requests.end(), [record](const Request& r) { return r.record == record; });
  if (it == s.requests.end()) return false;
  complete(base, *it);
  s.requests.erase(it);
  return true;
}

size_t RunningRequests() {
  auto& s = services();
  std::lock_guard lock(s.mutex);
  return s.requests.size();
}

}  // namespace tb::user_services

using namespace tb::user_services;

TB_GUEST_FUNCTION(__imp__XNotifyGetNext) {
  const uint32_t listener = ctx.r3.u32;
  const uint32_t filter = ctx.r4.u32;
  const uint32_t id_word = ctx.r5.u32;
  const uint32_t parameter_word = ctx.r6.u32;
  auto& s = services();
  std::unique_lock lock(s.mutex);
  auto it = s.notifications.begin();
  // A zero filter takes the oldest notification; another value takes the first with that id and
  // leaves those before it queued.
  if (listener == kListenerHandle)
    while (it != s.notifications.end() && filter != 0 && it->first != filter) ++it;
  if (listener != kListenerHandle || it == s.notifications.end()) {
    // EndFrame locks the same mutex, so it has to be released first.
    lock.unlock();
    // The game drains the queue once a frame: its end is the frame's end.
    EndFrame(base);
    ctx.r3.u64 = 0;
    return;
  }
  if (id_word) Store32(base, id_word, it->first);
  if (parameter_word) Store32(base, parameter_word, it->second);
  s.notifications.erase(it);
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(__imp__XamShowSigninUI) {
  const uint32_t panes = ctx.r3.u32, flags = ctx.r4.u32;
  if (panes != 1 && panes != 2 && panes != 4) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  // The 1 posted here and the 0 posted at the end enclose the sign-in notifications that SetUser
  // queues in between.
  PostNotification(kNotifySystemUi, 1);
  // A copy: profiles taken from it below stay in the stored list.
  std::vector<LocalUser> offered = LocalProfiles();
  uint32_t signed_in = 0;
  for (uint32_t u = 0; u < kUserCount && signed_in < panes; ++u) {
    if (User(u).signin != kSignedOut) continue;
    // Users are read afresh for each candidate, so a profile signed in on an earlier turn of the
    // loop is ruled out for the next slot as well.
    auto fits = [&](const LocalUser& p) {
      if ((flags & kSigninOnlineOnly) && p.signin != kSignedInOnline) return false;
      for (uint32_t v = 0; v < kUserCount; ++v)
        if (User(v).signin != kSignedOut && User(v).xuid == p.xuid) return false;
      return true;
    };
    auto it = std::find_if(offered.begin(), offered.end(), fits);
    // The test does not depend on the slot, so when no profile fits this one, none would fit a
    // later one.
    if (it == offered.end()) break;
    LocalUser user = *it;
    if (flags & kSigninLocalOnly) user.signin = kSignedInLocally;
    // A profile stored as signed out would otherwise leave the slot signed out while being counted
    // as signed in.
    if (user.signin == kSignedOut) user.signin = kSignedInLocally;
    offered.erase(it);
    SetUser(u, user);
    ++signed_in;
  }
  PostNotification(kNotifySystemUi, 0);
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(__imp__XamUserGetSigninState) {
  ctx.r3.u64 = ctx.r3.u32 < kUserCount ? User(ctx.r3.u32).signin : kSignedOut;
}

TB_GUEST_FUNCTION(__imp__XamUserGetName) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  if (user >= kUserCount || buffer == 0 || size == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  const LocalUser u = User(user);
  if (u.signin == kSignedOut) {
    Store8(base, buffer, 0);
    ctx.r3.u64 = kNotSignedIn;
    return;
  }
  // Leaves room for the terminator: a size of 16 takes at most 15 bytes of the name. Size is not 0
  // here, so the subtraction cannot wrap.
  const size_t n = std::min<size_t>(u.name.size(), size - 1);
  rex::WriteBytes(base, buffer, u.name.data(), n);
  Store8(base, buffer + static_cast<uint32_t>(n), 0);
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(XamUserGetXUID) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t out = ctx.r5.u32;
  if (user >= kUserCount || out == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  const LocalUser u = User(user);
  Store64(base, out, u.signin == kSignedOut ? 0 : u.xuid);
  ctx.r3.u64 = u.signin == kSignedOut ? kNotSignedIn : kSuccess;
}

TB_GUEST_FUNCTION(__imp__XamUserCheckPrivilege) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t privilege = ctx.r4.u32;
  const uint32_t result = ctx.r5.u32;
  const LocalUser u = User(user);
  // Only an online user holds online privileges.
  const bool held = user < kUserCount && u.signin == kSignedInOnline && u.privileges.count(privilege) != 0;
  // The answer goes to this word, while r3 tells whether the user is signed in: a locally
  // signed-in user gets 0 here and kSuccess in r3.
  if (result) Store32(base, result, held ? 1 : 0);
  ctx.r3.u64 = user < kUserCount && u.signin != kSignedOut ? kSuccess : kNotSignedIn;
}

TB_GUEST_FUNCTION(__imp__XamNotifyCreateListener) { ctx.r3.u64 = kListenerHandle; }
