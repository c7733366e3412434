// The directory in the process: sessions and users' values in maps under one
// lock, statistics in the store.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "consolelib/session_directory.h"

namespace tb::sessions {

// Keeps sessions with their members and the users' values in memory, and passes statistics on to a
// store it owns. Lookups return copies, so nothing a caller holds points into the maps once the
// lock is released. The one mutex covers the maps and the store calls alike, which makes a check
// and the change that follows it a single step. The hex helper writes a session id as two
// lowercase digits per byte; the statistics store uses it for its session column.
std::string HexOf(const SessionId& id) {
  std::string s;
  // Two digits and the terminator. Leading zeros are kept, so byte 10 gives "0a" and ids of equal
  // size give texts of equal length.
  char digits[3];
  for (uint8_t b : id) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    s += digits;
  }
  return s;
}

namespace {

class LocalDirectory final : public Directory {
 public:
  explicit LocalDirectory(std::unique_ptr<StatsStore> stats) : stats_(std::move(stats)) {}

  Answer Create(const SessionEntry& entry) override {
    std::lock_guard lock(mutex_);
    // An id already taken leaves the stored entry as it was, members included.
    if (!sessions_.emplace(entry.id, entry).second) return Answer::kExists;
    return Answer::kOk;
  }
  std::optional<SessionEntry> Find(const SessionId& id) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
  }
  Answer Delete(const SessionId& id) override {
    std::lock_guard lock(mutex_);
    return sessions_.erase(id) != 0 ? Answer::kOk : Answer::kNoSession;
  }
  // All or nothing: the newcomers are gathered first and appended only once the limit is known to
  // hold. With A and B inside, a request for B, C, C adds C once, and B keeps the slot kind it
  // already had.
  Answer Join(const SessionId& id, const std::vector<Member>& members) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return Answer::kNoSession;
    auto& list = it->second.members;
    std::vector<Member> added;
    for (const Member& m : members) {
      const bool present = std::any_of(list.begin(), list.end(), [&](const Member& o) { return o.xuid == m.xuid; }) ||
                           std::any_of(added.begin(), added.end(), [&](const Member& o) { return o.xuid == m.xuid; });
      if (!present) added.push_back(m);
    }
    // Only newcomers count against the limit, so joining again with members already present
    // succeeds even in a full session.
    if (list.size() + added.size() > kMostMembers) return Answer::kFull;
    list.insert(list.end(), added.begin(), added.end());
    return Answer::kOk;
  }
  Answer Leave(const SessionId& id, const std::vector<uint64_t>& xuids) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return Answer::kNoSession;
    // Users who are not in the session are passed over, and the answer is still kOk.
    std::erase_if(it->second.members,
                  [&](const Member& m) { return std::find(xuids.begin(), xuids.end(), m.xuid) != xuids.end(); });
    return Answer::kOk;
  }
  Answer Modify(const SessionId& id, uint32_t flags, uint32_t public_slots, uint32_t private_slots) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return Answer::kNoSession;
    it->second.flags = flags;
    it->second.public_slots = public_slots;
    it->second.private_slots = private_slots;
    return Answer::kOk;
  }
  Answer SetPlay(const SessionId& id, bool in_play) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return Answer::kNoSession;
    it->second.in_play = in_play;
    return Answer::kOk;
  }
  // Values belong to the user and not to a session: none has to exist, and a later value replaces
  // the earlier one.
  Answer SetContext(uint64_t xuid, uint32_t context, uint32_t value) override {
    std::lock_guard lock(mutex_);
    contexts_[{xuid, context}] = value;
    return Answer::kOk;
  }
  Answer SetProperty(uint64_t xuid, uint32_t property, const std::vector<uint8_t>& value) override {
    if (value.size() > kMostPropertyBytes) return Answer::kRefused;
    std::lock_guard lock(mutex_);
    properties_[{xuid, property}] = value;
    return Answer::kOk;
  }
  std::optional<uint32_t> Context(uint64_t xuid, uint32_t context) override {
    std::lock_guard lock(mutex_);
    auto it = contexts_.find({xuid, context});
    if (it == contexts_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::vector<uint8_t>> Property(uint64_t xuid, uint32_t property) override {
    std::lock_guard lock(mutex_);
    auto it = properties_.find({xuid, property});
    if (it == properties_.end()) return std::nullopt;
    return it->second;
  }
  Answer WriteStats(const SessionId& id, uint64_t xuid, const std::vector<StatView>& views) override {
    std::lock_guard lock(mutex_);
    // The lock is held from this test through the write, so the session cannot be deleted in
    // between. kRefused means that the store did not take the values.
    if (!sessions_.count(id)) return Answer::kNoSession;
    return stats_->Write(id, xuid, views) ? Answer::kOk : Answer::kRefused;
  }
  std::vector<SessionEntry> Search(size_t most) override {
    std::lock_guard lock(mutex_);
    std::vector<SessionEntry> found;
    // The map is walked in id order, so the lowest ids come first when more sessions match than
    // were asked for. With 2 public and 1 private slots a session is listed at 2 members and left
    // out at 3.
    for (const auto& [id, e] : sessions_)
      if (found.size() < most && e.members.size() < e.public_slots + e.private_slots) found.push_back(e);
    return found;
  }
  std::optional<uint64_t> StatValueOf(uint64_t xuid, uint32_t view, uint32_t property) override {
    std::lock_guard lock(mutex_);
    return stats_->Value(xuid, view, property);
  }
  std::vector<BoardRow> Board(uint32_t view) override {
    std::lock_guard lock(mutex_);
    return stats_->Board(view);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<StatsStore> stats_;
  std::map<SessionId, SessionEntry> sessions_;
  std::map<std::pair<uint64_t, uint32_t>, uint32_t> contexts_;
  std::map<std::pair<uint64_t, uint32_t>, std::vector<uint8_t>> properties_;
};

}  // namespace

std::unique_ptr<Directory> MakeLocalDirectory(std::unique_ptr<StatsStore> stats) {
  // Without a store given, SQLite's in-memory database is used, and its statistics vanish with the
  // directory.
  if (!stats) stats = StatsStore::Open(":memory:");
  return std::make_unique<LocalDirectory>(std::move(stats));
}

}  // namespace tb::sessions
