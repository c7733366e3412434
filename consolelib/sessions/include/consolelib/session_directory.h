#pragma once
// The directory behind the console's session service: sessions with their
// settings and members, users' contexts and properties, and statistics
// writes. One lives in the process (LocalDirectory); a service program of
// ours keeps one for several processes on loopback (RemoteDirectory talks to
// it). No guest memory here: the service's guest side hands plain values.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::sessions {

using SessionId = std::array<uint8_t, 8>;

// Answers of the directory; the guest side turns them into system codes.
enum class Answer : uint32_t { kOk = 0, kNoSession, kExists, kFull, kRefused, kUnreachable };

struct Member {
  uint64_t xuid = 0;
  bool private_slot = false;
  bool operator==(const Member&) const = default;
};

struct SessionEntry {
  SessionId id{};
  std::array<uint8_t, 16> key{};
  std::array<uint8_t, 36> host{};
  uint32_t flags = 0;
  uint32_t public_slots = 0;
  uint32_t private_slots = 0;
  bool in_play = false;
  std::vector<Member> members;
};

struct StatValue {
  uint32_t property = 0;
  uint8_t type = 0;  // 1 32-bit, 2 64-bit
  uint64_t value = 0;
};
struct StatView {
  uint32_t view = 0;
  std::vector<StatValue> values;
};
// One user's place on a board: the rating is the user's value of the
// board's lowest-numbered 64-bit property, else of its lowest-numbered one.
struct BoardRow {
  uint64_t xuid = 0;
  int64_t rating = 0;
  bool operator==(const BoardRow&) const = default;
};

// What one request may carry; the service drops a request past these.
inline constexpr size_t kMostMembers = 128;
inline constexpr size_t kMostViews = 64;
inline constexpr size_t kMostValuesPerView = 64;
inline constexpr size_t kMostPropertyBytes = 256;
// Rows of a board the service program answers with: the best ones, so an
// answer fits one line.
inline constexpr size_t kMostBoardRows = 400;

class Directory {
 public:
  virtual ~Directory() = default;
  virtual Answer Create(const SessionEntry& entry) = 0;
  virtual std::optional<SessionEntry> Find(const SessionId& id) = 0;
  virtual Answer Delete(const SessionId& id) = 0;
  // A member already in the session is not added again; a leave of one
  // that is not in it does nothing.
  virtual Answer Join(const SessionId& id, const std::vector<Member>& members) = 0;
  virtual Answer Leave(const SessionId& id, const std::vector<uint64_t>& xuids) = 0;
  virtual Answer Modify(const SessionId& id, uint32_t flags, uint32_t public_slots, uint32_t private_slots) = 0;
  virtual Answer SetPlay(const SessionId& id, bool in_play) = 0;
  virtual Answer SetContext(uint64_t xuid, uint32_t context, uint32_t value) = 0;
  virtual Answer SetProperty(uint64_t xuid, uint32_t property, const std::vector<uint8_t>& value) = 0;
  virtual std::optional<uint32_t> Context(uint64_t xuid, uint32_t context) = 0;
  virtual std::optional<std::vector<uint8_t>> Property(uint64_t xuid, uint32_t property) = 0;
  // Stored before the answer, so a write answered kOk survives a restart
  // of the store.
  virtual Answer WriteStats(const SessionId& id, uint64_t xuid, const std::vector<StatView>& views) = 0;
  virtual std::optional<uint64_t> StatValueOf(uint64_t xuid, uint32_t view, uint32_t property) = 0;
  // Up to `most` sessions with a free slot, in id order. A directory
  // that cannot list sessions finds none.
  virtual std::vector<SessionEntry> Search(size_t most) { return {}; }
  // Every user with statistics on the view, best rating first (ties by
  // user id); the service program's, the best kMostBoardRows.
  virtual std::vector<BoardRow> Board(uint32_t view) { return {}; }
};

// The statistics store: a SQLite file (":memory:" keeps nothing).
class StatsStore {
 public:
  static std::unique_ptr<StatsStore> Open(const std::string& path);
  ~StatsStore();
  bool Write(const SessionId& id, uint64_t xuid, const std::vector<StatView>& views);
  std::optional<uint64_t> Value(uint64_t xuid, uint32_t view, uint32_t property);
  std::vector<BoardRow> Board(uint32_t view);

 private:
  struct Db;
  explicit StatsStore(std::unique_ptr<Db> db);
  std::unique_ptr<Db> db_;
};

// Sessions in memory, statistics in the store given (in memory when none).
std::unique_ptr<Directory> MakeLocalDirectory(std::unique_ptr<StatsStore> stats = nullptr);

// The service program's requests, one text line each (see session_wire.cpp);
// a line that breaks the limits parses to nothing.
inline constexpr size_t kMostLineBytes = 16384;
std::optional<std::string> HandleLine(Directory& directory, std::string_view line);

// A directory in the service program at host:port (loopback by default);
// every call waits for its answer and answers kUnreachable when the
// service cannot be reached.
std::unique_ptr<Directory> MakeRemoteDirectory(std::string host, uint16_t port);

std::string HexOf(const SessionId& id);

}  // namespace tb::sessions
