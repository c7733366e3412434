// The session service's guest side: handles and their session objects, the
// message blocks read and checked, requests that complete after a number of
// polls, and the directory behind them.
#include "consolelib/session_service.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <string>

#include "consolelib/net_library.h"
#include "consolelib/user_services.h"
#include "rex/cvar.h"
#include "rex/logging.h"

namespace tb::sessions {
namespace {

// An object word is its handle plus the offset: handle 0xF3000010 gives object 0xF3100010.
// handle_of_object subtracts the offset again, so no table of objects is needed.
constexpr uint32_t kFirstHandle = 0xF3000010, kObjectOffset = 0x00100000;
constexpr uint32_t kAllowedCreateFlags = 0x1F3F;

// The session is empty until a create succeeds and again after a delete. The host flag decides
// whether delete, start and end reach the directory or change just this handle.
struct Handle {
  std::optional<SessionId> session;
  bool host = false;
  uint32_t references = 0;
};

// The result is settled when the request starts and held back until the polls run out. The console
// is part of the key because the same record address may be in use in several consoles.
struct Running {
  const uint8_t* console;
  uint32_t record;
  uint32_t status;
  uint32_t extended;
  uint32_t polls_left;
};

// A leaderboard enumeration: its specifications, copied when it is made,
// and the page the next enumeration step returns.
struct StatsEnumerator {
  uint32_t kind = 0;
  // A user id for kind 0, or a rank counted from 1 for kind 1.
  uint64_t pivot = 0;
  uint32_t rows = 0;
  struct Spec {
    uint32_t view = 0;
    std::vector<uint16_t> columns;
  };
  std::vector<Spec> specs;
  // Counted in pages from the starting place; it moves on after a page has been written.
  uint32_t page = 0;
};

struct Service {
  // Public functions and guest entry points take this lock, and the helpers with a Service
  // argument expect it held. It is recursive so that a thread already holding it may enter again,
  // for example if a guest call made by create leads back here.
  std::recursive_mutex mutex;
  std::shared_ptr<Directory> directory;
  std::map<uint32_t, Handle> handles;
  uint32_t next_handle = kFirstHandle;
  std::vector<Running> running;
  uint32_t polls = 1;
  // All three are keyed by message. In fail_start the presence of the key is what counts;
  // fail_completion holds the extended error to report.
  std::map<uint32_t, uint32_t> fail_start, fail_completion, counts;
  std::set<uint64_t> unregistered;
  std::map<uint32_t, StatsEnumerator> enumerators;
};

Service& service() {
  static auto* s = new Service;
  return *s;
}

// The choice is made at the first use and kept, so a later change of the online settings has no
// effect until the directory is cleared by Reset or replaced. The caller holds the service's
// mutex.
Directory& directory_locked(Service& s) {
  if (!s.directory) {
    // The runtime's online settings (the PC menu's online page) choose the
    // service; without them the sessions stay in this process.
    const bool online = rex::cvar::ParseBoolText(rex::cvar::GetFlagByName("tb_online_enable").value_or(""));
    const std::string server = rex::cvar::GetFlagByName("tb_online_server").value_or("");
    const auto port = rex::cvar::ParseInt32Prefix(rex::cvar::GetFlagByName("tb_online_port").value_or(""));
    // An unreadable port, one outside 1 to 65535 or an empty server name falls back to the
    // in-process directory.
    if (online && !server.empty() && port && *port > 0 && *port < 65536) {
      rex::GetLogger("net")->info("Sessions through the service at {}:{}", server, *port);
      s.directory = MakeRemoteDirectory(server, static_cast<uint16_t>(*port));
    } else {
      s.directory = MakeLocalDirectory();
    }
  }
  return *s.directory;
}

// kExists has no error of its own and comes out as kErrorRefused, like kRefused.
uint32_t extended_of(Answer a) {
  switch (a) {
    case Answer::kOk: return 0;
    case Answer::kNoSession: return kErrorNoSession;
    case Answer::kFull: return kErrorFull;
    case Answer::kUnreachable: return kErrorUnreachable;
    default: return kErrorRefused;
  }
}

// A guest range that lies in the reservation without wrapping.
bool range_ok(uint32_t address, uint64_t size) { return address != 0 && uint64_t{address} + size <= 0x100000000ull; }

// The common end of a request: at once without a record, else pending.
uint32_t finish(Service& s, uint8_t* base, uint32_t message, uint32_t record, Answer answer) {
  uint32_t extended = extended_of(answer);
  // An injected failure is used once and replaces the real answer. The request's work is already
  // done by then: a create failed this way still leaves its session in the directory.
  if (auto it = s.fail_completion.find(message); it != s.fail_completion.end()) {
    extended = it->second;
    s.fail_completion.erase(it);
  }
  // With no record there is nowhere to put the extended error, so the caller learns just success
  // or 1627.
  if (record == 0) return extended == 0 ? kSuccess : kNotStarted;
  // A record used again takes the place of its older request; otherwise the older one would
  // complete later and overwrite the new result.
  std::erase_if(s.running, [&](const Running& r) { return r.console == base && r.record == record; });
  const Running r{base, record, extended == 0 ? kSuccess : kNotStarted, extended, s.polls};
  // With zero polls the record is final before the return, yet the function still returns 997: the
  // caller finds the result in the record, status at +0 and extended error at +24.
  if (r.polls_left == 0) {
    Store32(base, record, r.status);
    Store32(base, record + 24, r.extended);
  } else {
    Store32(base, record, kPending);
    Store32(base, record + 24, 0);
    s.running.push_back(r);
  }
  return kPending;
}

// An object below the offset wraps in the unsigned subtraction and is then looked up like any
// other number; a miss gives null. The pointer stays good until that handle is erased, since map
// entries do not move.
Handle* handle_of_object(Service& s, uint32_t object) {
  auto it = s.handles.find(object - kObjectOffset);
  return it == s.handles.end() ? nullptr : &it->second;
}

// An index out of range gives 0, which members and NoteContext take as no user.
uint64_t xuid_of(uint32_t user) { return user < user_services::kUserCount ? user_services::User(user).xuid : 0; }

// Checks which bits may stand together. Worked through: 0x021 passes, 0x001 alone fails for want
// of 0x004, 0x008 or 0x020, and 0x008 alone fails for want of 0x020.
bool create_flags_ok(uint32_t f) {
  const uint32_t limits = f & 0xF00;
  if (f & ~kAllowedCreateFlags) return false;
  if ((f & 0x008) && !(f & 0x020)) return false;
  if ((f & 0x010) && !(f & 0x004)) return false;
  if ((f & 0x001) && !(f & (0x004 | 0x008 | 0x020))) return false;
  if (limits && !(f & (0x002 | 0x008))) return false;
  // When 0x008 is set without 0x002, the one limit bit allowed is 0x400: 0x428 passes and 0x128
  // fails.
  if (limits && (f & 0x008) && !(f & 0x002) && limits != 0x400) return false;
  if ((f & 0x200) && (f & 0x800)) return false;
  return true;
}

// The block's pointers, user and flags are checked before the first guest call, so a bad parameter
// leaves guest memory, handle and directory as they were.
uint32_t create(Service& s, PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kCreateBlock) return kBadParameter;
  Handle* h = handle_of_object(s, Load32(base, block));
  const uint32_t flags = Load32(base, block + 4);
  const uint32_t pub = Load32(base, block + 8), priv = Load32(base, block + 12);
  const uint32_t user = Load32(base, block + 16);
  const uint32_t info = Load32(base, block + 20), nonce = Load32(base, block + 24);
  if (!h || user > 3 || !range_ok(info, 60) || !range_ok(nonce, 8) || !create_flags_ok(flags)) return kBadParameter;
  // The nonce is filled before the directory is asked, so it is written even when the create then
  // fails.
  CallGuest(ctx, base, slots::__imp__XNetRandom, {nonce, 8});
  SessionEntry e;
  Answer answer = Answer::kOk;
  // Bit 0x001 makes a new session with this handle as host. Without it the id already in the
  // guest's record must name a session the directory knows.
  if (flags & 0x001) {
    // The guest's network library writes the 60-byte record first, and the reads below copy it: id
    // at +0, host address at +8, key at +44. Reading earlier would publish whatever bytes were
    // there before.
    CallGuest(ctx, base, slots::__imp__XNetCreateKey, {info, info + 44});
    CallGuest(ctx, base, slots::__imp__XNetGetTitleXnAddr, {info + 8});
    rex::ReadBytes(base, info, e.id.data(), 8);
    rex::ReadBytes(base, info + 8, e.host.data(), 36);
    rex::ReadBytes(base, info + 44, e.key.data(), 16);
    e.flags = flags;
    e.public_slots = pub;
    e.private_slots = priv;
    answer = directory_locked(s).Create(e);
  } else {
    rex::ReadBytes(base, info, e.id.data(), 8);
    answer = directory_locked(s).Find(e.id) ? Answer::kOk : Answer::kNoSession;
  }
  // The handle takes the session on success alone; after a failure it keeps what it held before.
  if (answer == Answer::kOk) {
    h->session = e.id;
    h->host = (flags & 0x001) != 0;
    // The service registers the session's key, as a key-only session does.
    CallGuest(ctx, base, slots::__imp__XNetRegisterKey, {info, info + 44});
  }
  return finish(s, base, kMsgCreate, record, answer);
}

// Join and leave: count and addresses checked before the lists are read.
uint32_t members(Service& s, uint8_t* base, uint32_t message, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kMemberBlock) return kBadParameter;
  Handle* h = handle_of_object(s, Load32(base, block));
  const uint32_t count = Load32(base, block + 4);
  const uint32_t ids = Load32(base, block + 8), users = Load32(base, block + 12);
  const uint32_t privates = Load32(base, block + 16);
  // Exactly one of the two lists must be given: the comparison is true, and the request refused,
  // when both are present or both missing.
  if (!h || count == 0 || count > kMostMembers || (ids == 0) == (users == 0)) return kBadParameter;
  if (ids != 0 && !range_ok(ids, uint64_t{count} * 8)) return kBadParameter;
  // A list of local user indexes cannot be longer than the number of local users, while a list of
  // ids may hold up to 128.
  if (users != 0 && (count > user_services::kUserCount || !range_ok(users, uint64_t{count} * 4))) return kBadParameter;
  if (privates != 0 && !range_ok(privates, uint64_t{count} * 4)) return kBadParameter;
  std::vector<Member> list;
  for (uint32_t i = 0; i < count; ++i) {
    Member m;
    if (ids != 0) {
      m.xuid = Load64(base, ids + 8 * i);
    } else {
      const uint32_t user = Load32(base, users + 4 * i);
      if (user >= user_services::kUserCount) return kBadParameter;
      m.xuid = xuid_of(user);
    }
    // Id 0 stands for no user. The whole list is read before the directory is asked, so one bad
    // member means that nobody joins or leaves.
    if (m.xuid == 0) return kBadParameter;
    // Without a list of private flags, everyone counts as public.
    m.private_slot = privates != 0 && Load32(base, privates + 4 * i) != 0;
    list.push_back(m);
  }
  // A handle without a session is not a bad parameter: the request starts, and a record completes
  // with the no-session error.
  if (!h->session) return finish(s, base, message, record, Answer::kNoSession);
  Answer answer;
  if (message == kMsgJoin) {
    answer = directory_locked(s).Join(*h->session, list);
  } else {
    std::vector<uint64_t> xuids;
    for (const Member& m : list) xuids.push_back(m.xuid);
    answer = directory_locked(s).Leave(*h->session, xuids);
  }
  return finish(s, base, message, record, answer);
}

// Views and their values are gathered into plain vectors before the directory is called, so a bad
// value anywhere in the block means nothing is written.
uint32_t stats_write(Service& s, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kStatsBlock) return kBadParameter;
  Handle* h = handle_of_object(s, Load32(base, block));
  const uint64_t xuid = Load64(base, block + 8);
  const uint32_t count = Load32(base, block + 16), views = Load32(base, block + 20);
  // This answer comes before the handle and the views are checked. It does not pass through
  // finish, so the record is left untouched and nothing becomes pending.
  if (StatsExcludedUser(xuid)) return kSuccess;
  if (!h || xuid == 0 || count == 0 || count > kMostViews || !range_ok(views, uint64_t{count} * 12))
    return kBadParameter;
  std::vector<StatView> list;
  for (uint32_t v = 0; v < count; ++v) {
    // A view takes 12 bytes: its id, the count of values and their address. A value takes 24:
    // property at +0, type at +8, and the value itself at +16.
    const uint32_t entry = views + 12 * v;
    StatView view{Load32(base, entry), {}};
    const uint32_t values = Load32(base, entry + 4), properties = Load32(base, entry + 8);
    if (values > kMostValuesPerView || (values != 0 && !range_ok(properties, uint64_t{values} * 24)))
      return kBadParameter;
    for (uint32_t p = 0; p < values; ++p) {
      const uint32_t at = properties + 24 * p;
      StatValue value{Load32(base, at), Load8(base, at + 8), 0};
      // An entry with property 0 is skipped before its type is looked at, so its type may be
      // anything.
      if (value.property == 0) continue;
      if (value.type == 1)
        value.value = Load32(base, at + 16);
      else if (value.type == 2)
        value.value = Load64(base, at + 16);
      else
        return kBadParameter;
      view.values.push_back(value);
    }
    list.push_back(std::move(view));
  }
  if (!h->session) return finish(s, base, kMsgStatsWrite, record, Answer::kNoSession);
  return finish(s, base, kMsgStatsWrite, record, directory_locked(s).WriteStats(*h->session, xuid, list));
}

// A search: the buffer checked against the results asked for, then the
// sessions with room written as 92-byte results after the 8-byte header.
uint32_t search(Service& s, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kSearchBlock) return kBadParameter;
  const uint32_t wanted = Load32(base, block + 8);
  const uint32_t properties = Load16(base, block + 12), contexts = Load16(base, block + 14);
  const uint32_t buffer_size = Load32(base, block + 24), buffer = Load32(base, block + 28);
  // Computed in 64 bits because the count has not been checked yet. Two results need 2 * 1326 + 8
  // = 2660 bytes, though just 8 + 2 * 92 = 192 of them are written.
  const uint64_t need = uint64_t{wanted} * kSearchResultRoom + 8;
  if (wanted > kMostSearchResults || properties > 64 || contexts > 64) return kBadParameter;
  if ((properties != 0 && !range_ok(Load32(base, block + 16), properties * 24u)) ||
      (contexts != 0 && !range_ok(Load32(base, block + 20), contexts * 8u)))
    return kBadParameter;
  if (buffer_size < need || !range_ok(buffer, need)) return kBadParameter;
  const auto found = directory_locked(s).Search(wanted);
  const uint32_t results = buffer + 8;
  Store32(base, buffer, static_cast<uint32_t>(found.size()));
  // With nothing found, the result pointer is 0 and the search still succeeds.
  Store32(base, buffer + 4, found.empty() ? 0 : results);
  for (size_t i = 0; i < found.size(); ++i) {
    const SessionEntry& e = found[i];
    const uint32_t at = results + kSearchResultBytes * static_cast<uint32_t>(i);
    std::memset(rex::GuestToHost(base, at), 0, kSearchResultBytes);
    rex::WriteBytes(base, at, e.id.data(), 8);
    rex::WriteBytes(base, at + 8, e.host.data(), 36);
    rex::WriteBytes(base, at + 44, e.key.data(), 16);
    uint32_t filled_public = 0, filled_private = 0;
    for (const Member& m : e.members) (m.private_slot ? filled_private : filled_public)++;
    // A session can hold more members than slots after a modify. With 4 slots and 5 members this
    // gives 0, where a plain subtraction would wrap to a huge number.
    Store32(base, at + 60, e.public_slots > filled_public ? e.public_slots - filled_public : 0);
    Store32(base, at + 64, e.private_slots > filled_private ? e.private_slots - filled_private : 0);
    Store32(base, at + 68, filled_public);
    Store32(base, at + 72, filled_private);
  }
  return finish(s, base, kMsgSearch, record, Answer::kOk);
}

// A statistics read of users: for each specification a view with a row per
// user and a column per column id asked for, from the statistics written
// with the property of that column (32-bit 0x1000xxxx, else 64-bit
// 0x2000xxxx). Counts and the buffer's size are checked before any is read.
uint32_t stats_read(Service& s, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kStatsReadBlock) return kBadParameter;
  const uint32_t users = Load32(base, block + 4), ids = Load32(base, block + 8);
  const uint32_t specs = Load32(base, block + 12), spec_at = Load32(base, block + 16);
  const uint32_t buffer_size = Load32(base, block + 20), buffer = Load32(base, block + 24);
  if (users == 0 || users > kMostStatsUsers || specs == 0 || specs > kMostStatsSpecs || !range_ok(ids, users * 8u) ||
      !range_ok(spec_at, specs * kStatsSpecBytes))
    return kBadParameter;
  // 8 bytes of header, 16 a view, 48 a row and 24 a cell. One view of two users and three columns
  // needs 8 + 16 + 96 + 144 = 264 bytes.
  uint64_t need = 8 + uint64_t{specs} * 16 + uint64_t{specs} * users * 48;
  for (uint32_t v = 0; v < specs; ++v) {
    const uint32_t columns = Load32(base, spec_at + kStatsSpecBytes * v + 4);
    if (columns > kMostStatsColumns) return kBadParameter;
    need += uint64_t{users} * columns * 24;
  }
  if (buffer_size < need || !range_ok(buffer, need)) return kBadParameter;
  Directory& d = directory_locked(s);
  // Clearing first gives meaning to what is skipped below: a cell with type 0 has no statistic,
  // and a user who is not local has an empty name.
  std::memset(rex::GuestToHost(base, buffer), 0, static_cast<size_t>(need));
  const uint32_t views = buffer + 8;
  // Two cursors run through the buffer: the rows of all views come first, then the cells of all
  // views. In the example of 264 bytes, the rows start at +24 and the cells at +120.
  uint32_t rows = views + 16 * specs;
  uint32_t cells = rows + specs * users * 48;
  Store32(base, buffer, specs);
  Store32(base, buffer + 4, views);
  for (uint32_t v = 0; v < specs; ++v) {
    const uint32_t spec = spec_at + kStatsSpecBytes * v, view = Load32(base, spec);
    const uint32_t columns = Load32(base, spec + 4);
    const uint32_t entry = views + 16 * v;
    Store32(base, entry, view);
    // Both counts are the number of users asked for, since a user without statistics still gets a
    // row.
    Store32(base, entry + 4, users);
    Store32(base, entry + 8, users);
    Store32(base, entry + 12, rows);
    for (uint32_t u = 0; u < users; ++u, rows += 48) {
      const uint64_t xuid = Load64(base, ids + 8 * u);
      Store64(base, rows, xuid);
      for (uint32_t i = 0; i < user_services::kUserCount; ++i)
        if (user_services::User(i).xuid == xuid && xuid != 0) {
          const std::string& name = user_services::User(i).name;
          // The name field runs from +24 to +40. Copying at most 15 bytes leaves the last one
          // zero, so the text stays terminated.
          rex::WriteBytes(base, rows + 24, name.data(), std::min<size_t>(name.size(), 15));
        }
      Store32(base, rows + 40, columns);
      Store32(base, rows + 44, columns != 0 ? cells : 0);
      for (uint32_t c = 0; c < columns; ++c, cells += 24) {
        const uint16_t column = Load16(base, spec + 8 + 2 * c);
        Store16(base, cells, column);
        // The column number does not tell the width, so both are tried, 32-bit first: column 5 is
        // looked up as 0x10000005, then as 0x20000005.
        if (auto value = d.StatValueOf(xuid, view, 0x10000000u | column)) {
          Store8(base, cells + 8, 1);
          Store32(base, cells + 16, static_cast<uint32_t>(*value));
        } else if (auto wide = d.StatValueOf(xuid, view, 0x20000000u | column)) {
          Store8(base, cells + 8, 2);
          Store64(base, cells + 16, *wide);
        }
      }
    }
  }
  return finish(s, base, kMsgStatsRead, record, Answer::kOk);
}

// The bytes one page of `rows` rows per specification takes.
uint64_t page_bytes(const StatsEnumerator& e, uint32_t rows) {
  // One specification with three columns and ten rows takes 8 + 16 + 10 * (48 + 72) = 1224 bytes.
  uint64_t need = 8 + uint64_t{16} * e.specs.size();
  for (const auto& spec : e.specs) need += uint64_t{rows} * (48 + 24 * spec.columns.size());
  return need;
}

// The rows of the board the enumerator's next page covers: [first, end).
std::pair<size_t, size_t> page_of(const StatsEnumerator& e, const std::vector<BoardRow>& board) {
  size_t first = 0;
  if (e.kind == kStatsEnumerateFromRank) {
    // Ranks count from 1 and indexes from 0: pivot 11 starts at index 10, while 0 and 1 both start
    // at the top. A rank past the end gives an empty page.
    first = e.pivot > 1 ? static_cast<size_t>(std::min<uint64_t>(e.pivot - 1, board.size())) : 0;
  } else {
    auto it = std::find_if(board.begin(), board.end(), [&](const BoardRow& r) { return r.xuid == e.pivot; });
    // A user with no place on the board has no page around it.
    if (it == board.end()) return {board.size(), board.size()};
    const size_t at = static_cast<size_t>(it - board.begin());
    // The user sits in the middle of the first page: with 10 rows and the user at index 20, the
    // page starts at 15.
    first = at > e.rows / 2 ? at - e.rows / 2 : 0;
    // Near the end the page moves up to stay full: on a board of 22 the start 15 becomes 12,
    // covering 12 to 21. The test keeps the subtraction from wrapping on a board shorter than a
    // page.
    if (board.size() >= e.rows) first = std::min(first, board.size() - e.rows);
  }
  // Later pages follow downwards from that start. Past the end both bounds equal the board's size,
  // which means no rows.
  first = std::min<uint64_t>(first + uint64_t{e.page} * e.rows, board.size());
  return {first, std::min<size_t>(first + e.rows, board.size())};
}

// One page of every specification's board into the buffer; false when every
// board is past its end (after the first page).
bool write_page(Service& s, uint8_t* base, const StatsEnumerator& e, uint32_t buffer) {
  Directory& d = directory_locked(s);
  const auto specs = static_cast<uint32_t>(e.specs.size());
  // This clears room for full pages even if fewer rows follow, so the caller must have checked the
  // buffer against page_bytes, as EnumerateStats does.
  std::memset(rex::GuestToHost(base, buffer), 0, static_cast<size_t>(page_bytes(e, e.rows)));
  const uint32_t views = buffer + 8;
  uint32_t rows_at = views + 16 * specs;
  Store32(base, buffer, specs);
  Store32(base, buffer + 4, views);
  bool any = false;
  for (uint32_t v = 0; v < specs; ++v) {
    const auto& spec = e.specs[v];
    // The board is fetched anew for each page, so statistics written between two steps can shift
    // rows from one page to another.
    const std::vector<BoardRow> board = d.Board(spec.view);
    const auto [first, end] = page_of(e, board);
    const auto n = static_cast<uint32_t>(end - first);
    any = any || n != 0;
    const uint32_t entry = views + 16 * v;
    Store32(base, entry, spec.view);
    // The first count is the size of the whole board, the second the rows in this page.
    Store32(base, entry + 4, static_cast<uint32_t>(board.size()));
    Store32(base, entry + 8, n);
    Store32(base, entry + 12, n != 0 ? rows_at : 0);
    // Here the cells of a view follow its own rows, unlike in stats_read, where they come after
    // the rows of all views.
    uint32_t cells = rows_at + 48 * n;
    for (size_t i = first; i < end; ++i, rows_at += 48) {
      const BoardRow& r = board[i];
      Store64(base, rows_at, r.xuid);
      // The rank is the place on the whole board, not on the page: index 10 is rank 11.
      Store32(base, rows_at + 8, static_cast<uint32_t>(i + 1));
      Store64(base, rows_at + 16, static_cast<uint64_t>(r.rating));
      for (uint32_t u = 0; u < user_services::kUserCount; ++u)
        if (user_services::User(u).xuid == r.xuid && r.xuid != 0) {
          const std::string& name = user_services::User(u).name;
          rex::WriteBytes(base, rows_at + 24, name.data(), std::min<size_t>(name.size(), 15));
        }
      const auto columns = static_cast<uint32_t>(spec.columns.size());
      Store32(base, rows_at + 40, columns);
      Store32(base, rows_at + 44, columns != 0 ? cells : 0);
      for (uint16_t column : spec.columns) {
        Store16(base, cells, column);
        if (auto value = d.StatValueOf(r.xuid, spec.view, 0x10000000u | column)) {
          Store8(base, cells + 8, 1);
          Store32(base, cells + 16, static_cast<uint32_t>(*value));
        } else if (auto wide = d.StatValueOf(r.xuid, spec.view, 0x20000000u | column)) {
          Store8(base, cells + 8, 2);
          Store64(base, cells + 16, *wide);
        }
        cells += 24;
      }
    }
    // The next view starts behind this one's last cell. With no rows, cells equals rows_at and the
    // position does not move.
    rows_at = cells;
  }
  // An empty first page is still a success, so a guest gets the zero counts once before it is told
  // there are no more items.
  return any || e.page == 0;
}

uint32_t session_step(Service& s, uint8_t* base, uint32_t message, uint32_t record, uint32_t block, uint32_t size) {
  // StartIo sends four messages here, so whatever is not delete, start or end is a modify.
  const uint32_t need = message == kMsgDelete ? kDeleteBlock
                        : message == kMsgStart ? kStartBlock
                        : message == kMsgEnd   ? kEndBlock
                                               : kModifyBlock;
  if (size < need) return kBadParameter;
  Handle* h = handle_of_object(s, Load32(base, block));
  if (!h) return kBadParameter;
  if (!h->session) return finish(s, base, message, record, Answer::kNoSession);
  Directory& d = directory_locked(s);
  Answer answer = Answer::kOk;
  if (message == kMsgDelete) {
    // A client's delete leaves the host's session standing.
    if (h->host) answer = d.Delete(*h->session);
    // When the host's delete fails, for example because the service cannot be reached, the handle
    // keeps its session and the guest can try again.
    if (answer == Answer::kOk) h->session.reset();
  } else if (message == kMsgStart || message == kMsgEnd) {
    // For a client, start and end succeed without a call to the directory; the play state belongs
    // to the host.
    if (h->host) answer = d.SetPlay(*h->session, message == kMsgStart);
  } else {
    const uint32_t flags = Load32(base, block + 4);
    // A modify checks for unknown bits alone, not for the combinations that create_flags_ok tests.
    if (flags & ~kAllowedCreateFlags) return kBadParameter;
    answer = d.Modify(*h->session, flags, Load32(base, block + 8), Load32(base, block + 12));
  }
  return finish(s, base, message, record, answer);
}

// This block begins with a user index instead of a session object, so a property can be set
// without any session.
uint32_t property(Service& s, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kPropertyBlock) return kBadParameter;
  const uint32_t user = Load32(base, block), id = Load32(base, block + 16);
  const uint32_t bytes = Load32(base, block + 20), value = Load32(base, block + 24);
  if (user >= user_services::kUserCount || bytes > kMostPropertyBytes || (bytes != 0 && !range_ok(value, bytes)))
    return kBadParameter;
  // Zero bytes are allowed and store an empty value; the value address is then neither checked nor
  // read.
  std::vector<uint8_t> data(bytes);
  if (bytes) rex::ReadBytes(base, value, data.data(), bytes);
  return finish(s, base, kMsgProperty, record, directory_locked(s).SetProperty(xuid_of(user), id, data));
}

// The match registration: a first call with a size word too small learns
// the size; the second fills the registrants, one for each member of the
// session, each with its one user.
uint32_t registration(Service& s, uint8_t* base, uint32_t record, uint32_t block, uint32_t size) {
  if (size < kRegistrationBlock) return kBadParameter;
  Handle* h = handle_of_object(s, Load32(base, block));
  const uint32_t size_word = Load32(base, block + 16), buffer = Load32(base, block + 20);
  if (!h || !range_ok(size_word, 4)) return kBadParameter;
  // A missing buffer counts as too small, whatever the size word says. This answer does not go
  // through finish, so the record is untouched and no completion follows.
  if (Load32(base, size_word) < kRegistrationResultsSize || buffer == 0) {
    Store32(base, size_word, kRegistrationResultsSize);
    return kBufferTooSmall;
  }
  if (!range_ok(buffer, kRegistrationResultsSize)) return kBadParameter;
  if (!h->session) return finish(s, base, kMsgRegister, record, Answer::kNoSession);
  const auto entry = directory_locked(s).Find(*h->session);
  // The handle may still name a session that has gone from the directory, for instance after the
  // host deleted it.
  if (!entry) return finish(s, base, kMsgRegister, record, Answer::kNoSession);
  std::vector<uint64_t> users;
  // The list stops at kMostRegistrants: each registrant takes 24 bytes and its id 8, so (3592 - 8)
  // / 32 = 112 of them fill the fixed size exactly.
  for (const Member& m : entry->members)
    if (!s.unregistered.contains(m.xuid) && users.size() < kMostRegistrants) users.push_back(m.xuid);
  const uint32_t n = static_cast<uint32_t>(users.size());
  // The ids lie right behind the registrants: with two of them the registrants start at +8 and the
  // ids at +56.
  const uint32_t registrants = buffer + 8, ids = registrants + 24 * n;
  Store32(base, buffer, n);
  Store32(base, buffer + 4, n != 0 ? registrants : 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = registrants + 24 * i;
    Store64(base, e, users[i]);
    Store32(base, e + 8, 0);
    // One user for this registrant, found through the pointer that follows.
    Store32(base, e + 12, 1);
    Store32(base, e + 16, ids + 8 * i);
    Store32(base, e + 20, 0);
    Store64(base, ids + 8 * i, users[i]);
  }
  return finish(s, base, kMsgRegister, record, Answer::kOk);
}

}  // namespace

// The reference is used after the lock is released, so it is good just until UseDirectory or Reset
// lets go of that directory.
Directory& CurrentDirectory() {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  return directory_locked(s);
}

void UseDirectory(std::shared_ptr<Directory> directory) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // Handles keep their session ids, which are then looked up in the new directory. A null pointer
  // makes the next use choose from the online settings again.
  s.directory = std::move(directory);
}

void SetCompletionPolls(uint32_t polls) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // Requests already running keep the count they started with.
  s.polls = polls;
}

void FailNextStart(uint32_t message) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  s.fail_start[message] = 1;
}

void FailNextCompletion(uint32_t message, uint32_t extended) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // A second call before the failure is used replaces the first. An extended error of 0 would turn
  // the next completion into a success.
  s.fail_completion[message] = extended;
}

void LeaveOutOfRegistration(uint64_t xuid) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  s.unregistered.insert(xuid);
}

void Pump(uint8_t* base) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  std::vector<Running> still;
  for (Running& r : s.running) {
    // Requests of other consoles stay, and the short circuit leaves their count alone. finish
    // queues just counts of 1 or more, so the decrement cannot wrap: with 1 the request completes
    // at the first pump, with 2 at the second.
    if (r.console != base || --r.polls_left != 0) {
      still.push_back(r);
      continue;
    }
    // The extended error is written before the status, so whoever sees the status leave 997 finds
    // the error already in place.
    Store32(base, r.record + 24, r.extended);
    Store32(base, r.record, r.status);
  }
  s.running = std::move(still);
  // The lookups have their own mutex, taken here while the service's is held. Code holding the
  // lookup mutex must not take the service's, or two threads could block each other.
  PumpQos(base);
}

size_t RunningRequests() {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  return s.running.size();
}

uint32_t Requests(uint32_t message) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  auto it = s.counts.find(message);
  return it == s.counts.end() ? 0 : it->second;
}

size_t OpenHandles() {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  return s.handles.size();
}

std::optional<SessionId> SessionOfHandle(uint32_t handle) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  auto it = s.handles.find(handle);
  // An unknown handle and a known one without a session both give an empty result.
  if (it == s.handles.end()) return std::nullopt;
  return it->second.session;
}

bool CloseSessionHandle(uint32_t handle) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // Sessions and enumerators draw their numbers from the same counter, so a handle is in one of
  // the two maps at most.
  return s.handles.erase(handle) != 0 || s.enumerators.erase(handle) != 0;
}

void Reset() {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  s.handles.clear();
  s.enumerators.clear();
  s.running.clear();
  s.fail_start.clear();
  s.fail_completion.clear();
  s.counts.clear();
  s.unregistered.clear();
  s.polls = 1;
  // Numbering starts over, so a handle kept from before a reset can equal a new one.
  s.next_handle = kFirstHandle;
  // The next use chooses a directory again, as directory_locked describes.
  s.directory.reset();
  ResetQos();
}

void NoteContext(uint32_t user, uint32_t context, uint32_t value) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  const uint64_t xuid = xuid_of(user);
  if (xuid != 0) directory_locked(s).SetContext(xuid, context, value);
}

bool IsStatsEnumerator(uint32_t handle) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  return s.enumerators.count(handle) != 0;
}

size_t OpenStatsEnumerators() {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  return s.enumerators.size();
}

uint32_t EnumerateStats(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t size, uint32_t count_word,
                        uint32_t record) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  auto it = s.enumerators.find(handle);
  if (it == s.enumerators.end()) return kInvalidHandle;
  StatsEnumerator& e = it->second;
  // The size asked for is that of a full page, even when the page to come is the short last one.
  const uint64_t need = page_bytes(e, e.rows);
  if (size < need) return kBufferTooSmall;
  if (!range_ok(buffer, need)) return kBadParameter;
  // A step is counted once its handle and buffer have passed, so calls refused above do not show
  // in Requests.
  ++s.counts[kStatsEnumerateStep];
  if (s.fail_start.erase(kStatsEnumerateStep) != 0) return kNotStarted;
  // At the end the code is returned directly: the record gets no completion, and the page stays
  // where it is, so another call gives the same answer unless a board has grown.
  if (!write_page(s, base, e, buffer)) return kNoMoreItems;
  // The page moves on before finish, so a step completed with an injected failure is not repeated
  // by the next call.
  ++e.page;
  // The count is that of the specifications, not of the rows written.
  if (count_word != 0) Store32(base, count_word, static_cast<uint32_t>(e.specs.size()));
  return finish(s, base, kStatsEnumerateStep, record, Answer::kOk);
}

uint32_t StartIo(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t record, uint32_t block, uint32_t size) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // The whole block is checked here, so a handler need only compare the size with its own minimum
  // before it reads the fixed fields. Addresses inside the block still need checks of their own.
  if (block == 0 || !range_ok(block, size)) return kBadParameter;
  // Counted before the message's own checks, so requests a handler refuses and unknown messages
  // are counted too.
  ++s.counts[message];
  // erase returns 1 when a failure was set and removes it, so just one request is refused, before
  // any of its work.
  if (s.fail_start.erase(message) != 0) return kNotStarted;
  switch (message) {
    case kMsgCreate: return create(s, ctx, base, record, block, size);
    case kMsgJoin:
    case kMsgLeave: return members(s, base, message, record, block, size);
    case kMsgDelete:
    case kMsgStart:
    case kMsgEnd:
    case kMsgModify: return session_step(s, base, message, record, block, size);
    case kMsgProperty: return property(s, base, record, block, size);
    case kMsgStatsWrite: return stats_write(s, base, record, block, size);
    case kMsgRegister: return registration(s, base, record, block, size);
    case kMsgSearch: return search(s, base, record, block, size);
    case kMsgStatsRead: return stats_read(s, base, record, block, size);
    default: return kBadParameter;
  }
}

}  // namespace tb::sessions

using namespace tb::sessions;

TB_GUEST_FUNCTION(__imp__XamSessionCreateHandle) {
  const uint32_t out = ctx.r3.u32;
  if (out == 0) {
    ctx.r3.u64 = kBadParameter;
    return;
  }
  auto& s = service();
  std::lock_guard lock(s.mutex);
  const uint32_t handle = s.next_handle;
  // Handles go up in steps of 4, 0xF3000010 then 0xF3000014, and a closed one is not given out
  // again before a reset.
  s.next_handle += 4;
  s.handles[handle] = {};
  Store32(base, out, handle);
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(__imp__XamSessionRefObjByHandle) {
  const uint32_t handle = ctx.r3.u32, out = ctx.r4.u32;
  auto& s = service();
  std::lock_guard lock(s.mutex);
  auto it = s.handles.find(handle);
  if (it == s.handles.end() || out == 0) {
    // The object word is cleared on failure, so the guest does not go on with an old object.
    if (out != 0) Store32(base, out, 0);
    ctx.r3.u64 = kInvalidHandle;
    return;
  }
  ++it->second.references;
  Store32(base, out, handle + kObjectOffset);
  ctx.r3.u64 = kSuccess;
}

TB_GUEST_FUNCTION(__imp__ObDereferenceObject) {
  auto& s = service();
  std::lock_guard lock(s.mutex);
  // Objects that are not sessions are ignored, and the test against 0 keeps an extra release from
  // wrapping the count.
  if (Handle* h = handle_of_object(s, ctx.r3.u32); h && h->references > 0) --h->references;
}

TB_GUEST_FUNCTION(__imp__XGetOverlappedExtendedError) {
  const uint32_t record = ctx.r3.u32;
  // The word at +24 counts once the status has left 997; until then the answer is 996.
  ctx.r3.u64 = record == 0 ? kBadParameter : Load32(base, record) == kPending ? kIncomplete : Load32(base, record + 24);
}

TB_GUEST_FUNCTION(__imp__XamUserCreateStatsEnumerator) {
  const uint32_t kind = ctx.r4.u32, rows = ctx.r6.u32, count = ctx.r7.u32, specs = ctx.r8.u32;
  const uint32_t size_word = ctx.r9.u32, handle_word = ctx.r10.u32;
  const uint64_t pivot = ctx.r5.u64;
  // Cleared before the other checks, so a guest that ignores the error finds 0 instead of an old
  // handle.
  if (handle_word != 0) Store32(base, handle_word, 0);
  if (kind > kStatsEnumerateFromRank || rows == 0 || rows > kMostStatsRows || count == 0 || count > kMostStatsSpecs ||
      size_word == 0 || handle_word == 0 || !range_ok(specs, uint64_t{count} * kStatsSpecBytes)) {
    ctx.r3.u64 = kBadParameter;
    return;
  }
  StatsEnumerator e;
  e.kind = kind;
  e.pivot = kind == kStatsEnumerateFromRank ? (pivot & 0xFFFFFFFFu) : pivot;
  e.rows = rows;
  // Each specification is copied before a handle is taken, so a bad one ends the call with no
  // enumerator made.
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t spec = specs + kStatsSpecBytes * v;
    const uint32_t columns = Load32(base, spec + 4);
    if (columns > kMostStatsColumns) {
      ctx.r3.u64 = kBadParameter;
      return;
    }
    StatsEnumerator::Spec one{Load32(base, spec), {}};
    // The column ids are 16 bits wide from +8 on: 64 of them take 128 bytes and end exactly at the
    // specification's 136.
    for (uint32_t c = 0; c < columns; ++c) one.columns.push_back(Load16(base, spec + 8 + 2 * c));
    e.specs.push_back(std::move(one));
  }
  auto& s = service();
  std::lock_guard lock(s.mutex);
  const uint32_t handle = s.next_handle;
  s.next_handle += 4;
  // The size must be worked out before the enumerator is moved into the map. At the limits, 14
  // specifications of 64 columns and 100 rows, it is 2217832 bytes, which fits the 32-bit word.
  Store32(base, size_word, static_cast<uint32_t>(page_bytes(e, rows)));
  s.enumerators[handle] = std::move(e);
  Store32(base, handle_word, handle);
  ctx.r3.u64 = kSuccess;
}
