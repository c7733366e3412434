// The content calls: a saved-game content is opened or created under a root
// name, and the root then names the content's folder until it is closed.
#include <algorithm>
#include <map>
#include <mutex>

#include "consolelib/session_service.h"
#include "consolelib/user_services.h"
#include "rex/logging.h"

namespace tb::user_services {
namespace {

// Keeps the owner and the name rather than a path, so the folder is worked out from the content
// root at the time of each lookup.
struct Mounted {
  uint64_t xuid = 0;
  std::string content;
};

std::mutex g_mutex;
// Keyed by root name. The transparent comparison lets MountedContentFolder search with a
// string_view without building a string.
std::map<std::string, Mounted, std::less<>> g_mounted;

// A narrow guest name of at most `limit` bytes; one that does not end in
// time is refused rather than cut.
std::optional<std::string> guest_name(uint8_t* base, uint32_t address, uint32_t limit) {
  if (address == 0) return std::nullopt;
  std::string name;
  // The limit includes the terminator: with 32, the zero must be found at index 31 or earlier, so
  // the longest root name is 31 bytes.
  for (uint32_t i = 0; i < limit; ++i) {
    const char c = static_cast<char>(Load8(base, address + i));
    if (c == 0) return name;
    name.push_back(c);
  }
  return std::nullopt;
}

std::optional<std::string> descriptor_name(uint8_t* base, uint32_t descriptor) {
  if (descriptor == 0) return std::nullopt;
  auto name = guest_name(base, descriptor + kDescriptorFileName, kDescriptorFileNameSize);
  if (!name || !ValidContentName(*name)) return std::nullopt;
  return name;
}

// The answer of a call with an optional completion record: 997 with the
// record, else the result at once.
uint32_t answer(uint8_t* base, uint32_t record, uint32_t result) {
  // With a record, even a refused call returns 997, and the error shows only in the record once
  // the request completes. The extended error repeats a failure and stays 0 on success.
  if (record == 0) return result;
  StartRequest(base, record, result, 0, result == kSuccess ? 0 : result);
  return kPending;
}

}  // namespace

std::optional<std::filesystem::path> MountedContentFolder(std::string_view root) {
  std::lock_guard lock(g_mutex);
  auto it = g_mounted.find(root);
  if (it == g_mounted.end()) return std::nullopt;
  // ContentFolder takes the content root's lock while g_mutex is held, so code holding the root's
  // lock must not come back for g_mutex.
  return ContentFolder(it->second.xuid, it->second.content);
}

size_t MountedContentCount() {
  std::lock_guard lock(g_mutex);
  return g_mounted.size();
}

void CloseAllContent() {
  // Only the root names are forgotten; the folders and their files stay on disk.
  std::lock_guard lock(g_mutex);
  g_mounted.clear();
}

}  // namespace tb::user_services

TB_GUEST_FUNCTION(__imp__XamContentCreateEx) {
  using namespace tb::user_services;
  const uint32_t user = ctx.r3.u32;
  const uint32_t flags = ctx.r6.u32;
  const uint32_t record = ctx.r9.u32;
  const auto root = guest_name(base, ctx.r4.u32, kRootNameLimit);
  const auto content = descriptor_name(base, ctx.r5.u32);
  // An index out of range becomes a default LocalUser, which is signed out, so the one sign-in
  // test below covers both cases.
  const LocalUser u = user < kUserCount ? User(user) : LocalUser{};
  // The order matters: a null descriptor leaves content empty, which ends the test before the
  // device word is loaded from that address.
  if (!root || root->empty() || !ValidContentName(*root) || !content || u.signin == kSignedOut ||
      Load32(base, ctx.r5.u32 + kDescriptorDevice) != kStorageDevice) {
    ctx.r3.u64 = answer(base, record, kBadArguments);
    return;
  }
  // Always holds a path here, since descriptor_name has already put the name through the same
  // check ContentFolder makes.
  const auto folder = ContentFolder(u.xuid, *content);
  std::error_code ec;
  const bool exists = std::filesystem::is_directory(*folder, ec);
  // Only the low four bits choose how to open: flags 0x13 give 3, which needs an existing folder.
  // Any other value opens the folder, creating it when missing.
  const uint32_t disposition = flags & kContentDispositionMask;
  uint32_t result = kSuccess;
  if (disposition == kContentOpenExisting && !exists) {
    result = kFailed;
  } else if (disposition != kContentOpenExisting && !exists) {
    std::filesystem::create_directories(*folder, ec);
    if (ec) result = kFailed;
  }
  {
    // The test and the insert share one lock, so two threads cannot both take the same root. A
    // root in use keeps its first content and the second caller gets 1627.
    std::lock_guard lock(g_mutex);
    if (g_mounted.count(*root) != 0) result = kFailed;  // one content per root
    if (result == kSuccess) g_mounted[*root] = Mounted{u.xuid, *content};
  }
  if (result != kSuccess)
    rex::GetLogger("system")->warn("Content \"{}\" could not be opened under \"{}\"", *content, *root);
  ctx.r3.u64 = answer(base, record, result);
}

TB_GUEST_FUNCTION(__imp__XamContentClose) {
  using namespace tb::user_services;
  const uint32_t record = ctx.r4.u32;
  const auto root = guest_name(base, ctx.r3.u32, kRootNameLimit);
  bool closed = false;
  if (root) {
    std::lock_guard lock(g_mutex);
    // erase reports whether the root was mounted, so closing the same root twice answers 0 and
    // then 87.
    closed = g_mounted.erase(*root) != 0;
  }
  ctx.r3.u64 = answer(base, record, closed ? kSuccess : kBadArguments);
}

TB_GUEST_FUNCTION(__imp__XamContentDelete) {
  using namespace tb::user_services;
  const uint32_t user = ctx.r3.u32;
  const uint32_t record = ctx.r5.u32;
  const auto content = descriptor_name(base, ctx.r4.u32);
  const LocalUser u = user < kUserCount ? User(user) : LocalUser{};
  uint32_t result = kBadArguments;
  if (content && u.signin != kSignedOut) {
    bool in_use = false;
    {
      std::lock_guard lock(g_mutex);
      // Every mount is compared, because the same content may be open under several roots and the
      // map is keyed by root, not by content.
      for (const auto& [root, m] : g_mounted) in_use |= m.xuid == u.xuid && m.content == *content;
    }
    // A mounted content never reaches DeleteContent. Both that case and a folder that does not
    // exist end as 1627, while a bad name or a signed-out user stays 87.
    result = !in_use && DeleteContent(u.xuid, *content) ? kSuccess : kFailed;
  }
  ctx.r3.u64 = answer(base, record, result);
}

TB_GUEST_FUNCTION(__imp__XamContentSetThumbnail) {
  using namespace tb::user_services;
  const uint32_t user = ctx.r3.u32;
  const uint32_t picture = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  const uint32_t record = ctx.r7.u32;
  const auto content = descriptor_name(base, ctx.r4.u32);
  const LocalUser u = user < kUserCount ? User(user) : LocalUser{};
  uint32_t result = kBadArguments;
  if (content && u.signin != kSignedOut) {
    // The picture is copied out of guest memory first, so the file is written from a host buffer.
    std::vector<uint8_t> bytes(size);
    if (picture != 0)
      for (uint32_t i = 0; i < size; ++i) bytes[i] = Load8(base, picture + i);
    // No picture leaves the content without one.
    result = size == 0 || picture == 0 || WriteContentFile(u.xuid, *content, kThumbnailFile, bytes) ? kSuccess
                                                                                                    : kFailed;
  }
  ctx.r3.u64 = answer(base, record, result);
}

// One enumerator per user, read afresh at each batch: its handle is the
// same each time, so a game that never closes it holds nothing.
namespace {
// What the create call asked for. There is no position in it, so each XamEnumerate call starts
// again from the first content.
struct Enumerator {
  uint32_t device = 0;
  uint32_t items = 0;
};
std::mutex g_enum_mutex;
// Keyed by handle. A user's next create call overwrites the entry, so the table holds at most one
// per user.
std::map<uint32_t, Enumerator> g_enumerators;
}  // namespace

TB_GUEST_FUNCTION(__imp__XamContentCreateEnumerator) {
  using namespace tb::user_services;
  const uint32_t user = ctx.r3.u32;
  const uint32_t device = ctx.r4.u32;
  const uint32_t type = ctx.r5.u32;
  const uint32_t items = ctx.r7.u32;
  const uint32_t size_word = ctx.r8.u32;
  const uint32_t handle_word = ctx.r9.u32;
  // Cleared before the checks, so a refused call leaves 0 in the handle word rather than an old
  // handle.
  if (handle_word != 0) Store32(base, handle_word, 0);
  if (user >= kUserCount || User(user).signin == kSignedOut) {
    ctx.r3.u64 = kNotSignedIn;
    return;
  }
  if (type != kSavedGameContent || items == 0 || handle_word == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  // The handle carries the user: user 2 gets 0xF0000102, and XamEnumerate subtracts the base to
  // get 2 back.
  const uint32_t handle = kEnumeratorHandle + user;
  {
    std::lock_guard lock(g_enum_mutex);
    g_enumerators[handle] = Enumerator{device, items};
  }
  // The buffer size for one full batch: 4 items need 4 * 308 = 1232 bytes.
  if (size_word != 0) Store32(base, size_word, items * kDescriptorSize);
  Store32(base, handle_word, handle);
  ctx.r3.u64 = kSuccess;
}

namespace {

using tb::Store16;
using tb::Store32;
using tb::Store64;
using tb::Store8;

// The user's friends as records in the buffer; the count.
uint32_t put_friends(uint8_t* base, uint32_t user, uint32_t buffer, uint32_t size) {
  using namespace tb::user_services;
  const auto friends = Friends(user);
  uint32_t count = 0;
  for (const Friend& f : friends) {
    // Only whole records are written: 500 bytes take two (392), and a third would need 588.
    if ((count + 1) * kFriendRecordSize > size) break;
    const uint32_t r = buffer + count * kFriendRecordSize;
    // The zero fill also ends the name, since at most 15 of its 16 bytes are copied over it.
    rex::FillBytes(base, r, 0, kFriendRecordSize);
    Store64(base, r, f.xuid);
    rex::WriteBytes(base, r + 8, f.name.data(), std::min<size_t>(f.name.size(), 15));
    ++count;
  }
  return count;
}

uint32_t put_contents(uint8_t* base, const Enumerator& e, uint32_t user, uint32_t buffer, uint32_t size) {
  using namespace tb::user_services;
  // Both the batch size and the buffer limit the count: 10 items asked for with 1000 bytes gives
  // 3.
  const uint32_t fit = std::min(e.items, size / kDescriptorSize);
  uint32_t count = 0;
  // Device 0 asks for all devices; a device other than the one that exists holds no contents.
  if (e.device != 0 && e.device != kStorageDevice) return 0;
  for (const std::string& name : ListContents(User(user).xuid)) {
    if (count == fit) break;
    const uint32_t d = buffer + count * kDescriptorSize;
    rex::FillBytes(base, d, 0, kDescriptorSize);
    Store32(base, d + kDescriptorDevice, kStorageDevice);
    Store32(base, d + kDescriptorType, kSavedGameContent);
    // The display name is the content's name; the game sets its own on create.
    for (size_t i = 0; i < name.size(); ++i) {
      // Each byte becomes one UTF-16 unit. The cast through uint8_t stops sign extension, so 0xE9
      // is stored as 0x00E9 and not 0xFFE9. ListContents passes names of at most 41 bytes, so the
      // 42-byte file name field keeps a zero from the fill.
      Store16(base, d + kDescriptorDisplayName + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
      Store8(base, d + kDescriptorFileName + static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
    }
    ++count;
  }
  return count;
}

}  // namespace

TB_GUEST_FUNCTION(__imp__XamEnumerate) {
  using namespace tb::user_services;
  const uint32_t handle = ctx.r3.u32;
  const uint32_t buffer = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  const uint32_t count_word = ctx.r7.u32;
  const uint32_t record = ctx.r8.u32;
  // Statistics handles belong to the sessions code and must leave here, as they are not in
  // g_enumerators and would be refused below.
  if (tb::sessions::IsStatsEnumerator(handle)) {
    ctx.r3.u64 = tb::sessions::EnumerateStats(base, handle, buffer, size, count_word, record);
    return;
  }
  // Friends handles run from 0xF0000200 to 0xF0000203 and have no table entry, so they skip the
  // lookup.
  const bool friends = handle >= kFriendsEnumeratorHandle && handle < kFriendsEnumeratorHandle + kUserCount;
  Enumerator e;
  if (!friends) {
    std::lock_guard lock(g_enum_mutex);
    auto it = g_enumerators.find(handle);
    if (it == g_enumerators.end() || buffer == 0) {
      ctx.r3.u64 = kBadArguments;
      return;
    }
    // Copied so that the lock is released before the folder is listed from disk.
    e = it->second;
  }
  if (buffer == 0) {
    ctx.r3.u64 = kBadArguments;
    return;
  }
  if (count_word != 0) Store32(base, count_word, 0);
  const uint32_t count = friends ? put_friends(base, handle - kFriendsEnumeratorHandle, buffer, size)
                                 : put_contents(base, e, handle - kEnumeratorHandle, buffer, size);
  if (count_word != 0) Store32(base, count_word, count);
  if (record != 0) {
    // The count goes into the record's second word, where XGetOverlappedResult picks it up. An
    // empty batch is still a success, with a count of 0.
    StartRequest(base, record, kSuccess, count);
    ctx.r3.u64 = kPending;
    return;
  }
  ctx.r3.u64 = kSuccess;
}
