// Statistics writes in SQLite: one row per (user, view, property), the last
// write's value winning. Values reach the statement only as bound parameters.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include <spdlog/spdlog.h>

#include "consolelib/session_directory.h"

namespace tb::sessions {

// Keeps statistics in one SQLite table and ranks the users of a view from it. Open hands out a
// store only when the database and its table are ready, so the other methods use the handle
// without testing it. Users and values are unsigned 64-bit numbers, cast to SQLite's signed
// integers on the way in and back on the way out with the same bits. Prepared statements live
// inside a single method call, so they are finalised before the connection is closed.
struct StatsStore::Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close(db);
  }
};

namespace {

// Finalises on every path out.
struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

}  // namespace

std::unique_ptr<StatsStore> StatsStore::Open(const std::string& path) {
  auto db = std::make_unique<Db>();
  if (sqlite3_open(path.c_str(), &db->db) != SQLITE_OK) {
    // SQLite normally leaves a handle even when opening fails; it holds the message, and db closes
    // it on return. It is null only when the handle could not be allocated.
    spdlog::error("statistics store {} does not open: {}", path, db->db ? sqlite3_errmsg(db->db) : "no memory");
    return nullptr;
  }
  // The primary key is what makes a second write of the same user, view and property replace the
  // first. An existing table is kept, so earlier statistics remain when a file is opened again.
  const char* schema =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS stats(xuid INTEGER NOT NULL, view INTEGER NOT NULL, property INTEGER NOT NULL,"
      " type INTEGER NOT NULL, value INTEGER NOT NULL, session TEXT NOT NULL, PRIMARY KEY(xuid, view, property));";
  if (sqlite3_exec(db->db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    spdlog::error("statistics store {} has no table: {}", path, sqlite3_errmsg(db->db));
    return nullptr;
  }
  return std::unique_ptr<StatsStore>(new StatsStore(std::move(db)));
}

StatsStore::StatsStore(std::unique_ptr<Db> db) : db_(std::move(db)) {}
// Defined here because destroying db_ needs the complete Db type.
StatsStore::~StatsStore() = default;

// One transaction holds all views, so a failure on any value undoes the earlier ones. BEGIN
// IMMEDIATE asks for the write lock at once, so a database locked by another writer fails before
// any row is touched. An empty list commits nothing and returns true.
bool StatsStore::Write(const SessionId& id, uint64_t xuid, const std::vector<StatView>& views) {
  sqlite3* db = db_->db;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  Statement insert;
  bool ok = sqlite3_prepare_v2(db,
                               "INSERT OR REPLACE INTO stats(xuid, view, property, type, value, session)"
                               " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                               -1, &insert.s, nullptr) == SQLITE_OK;
  const std::string session = HexOf(id);
  for (const StatView& view : views) {
    for (const StatValue& v : view.values) {
      // This leaves only the inner loop, but ok stays false, so later views bind nothing either.
      // It also keeps a statement that failed to prepare from being used.
      if (!ok) break;
      // A statement that has been stepped must be reset before it takes new values.
      sqlite3_reset(insert.s);
      sqlite3_bind_int64(insert.s, 1, static_cast<sqlite3_int64>(xuid));
      sqlite3_bind_int64(insert.s, 2, view.view);
      sqlite3_bind_int64(insert.s, 3, v.property);
      sqlite3_bind_int64(insert.s, 4, v.type);
      sqlite3_bind_int64(insert.s, 5, static_cast<sqlite3_int64>(v.value));
      sqlite3_bind_text(insert.s, 6, session.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(insert.s) == SQLITE_DONE;
    }
  }
  if (!ok) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<uint64_t> StatsStore::Value(uint64_t xuid, uint32_t view, uint32_t property) {
  Statement select;
  if (sqlite3_prepare_v2(db_->db, "SELECT value FROM stats WHERE xuid = ?1 AND view = ?2 AND property = ?3", -1,
                         &select.s, nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_int64(select.s, 1, static_cast<sqlite3_int64>(xuid));
  sqlite3_bind_int64(select.s, 2, view);
  sqlite3_bind_int64(select.s, 3, property);
  if (sqlite3_step(select.s) != SQLITE_ROW) return std::nullopt;
  return static_cast<uint64_t>(sqlite3_column_int64(select.s, 0));
}

std::vector<BoardRow> StatsStore::Board(uint32_t view) {
  Statement select;
  if (sqlite3_prepare_v2(db_->db, "SELECT xuid, property, type, value FROM stats WHERE view = ?1 ORDER BY xuid, property",
                         -1, &select.s, nullptr) != SQLITE_OK)
    return {};
  sqlite3_bind_int64(select.s, 1, view);
  struct Best {
    bool wide = false;
    uint32_t property = 0;
    int64_t rating = 0;
  };
  std::map<uint64_t, Best> best;
  while (sqlite3_step(select.s) == SQLITE_ROW) {
    const auto xuid = static_cast<uint64_t>(sqlite3_column_int64(select.s, 0));
    const auto property = static_cast<uint32_t>(sqlite3_column_int64(select.s, 1));
    const bool wide = sqlite3_column_int64(select.s, 2) == 2;
    const auto raw = static_cast<uint64_t>(sqlite3_column_int64(select.s, 3));
    // A 32-bit rating takes its sign from the low half: raw 4294967295 is -1 when the type is 1,
    // and stays 4294967295 when it is 2.
    const int64_t rating = wide ? static_cast<int64_t>(raw) : static_cast<int32_t>(static_cast<uint32_t>(raw));
    // try_emplace keeps a user's earlier row. With property 3 as 32-bit and 5 and 7 as 64-bit, 3
    // goes in first, 5 replaces it and 7 changes nothing.
    auto [it, fresh] = best.try_emplace(xuid, Best{wide, property, rating});
    // Rows come by property: the first 64-bit one wins over any 32-bit one.
    if (!fresh && wide && !it->second.wide) it->second = {wide, property, rating};
  }
  std::vector<BoardRow> rows;
  rows.reserve(best.size());
  for (const auto& [xuid, b] : best) rows.push_back({xuid, b.rating});
  // Highest rating first. The map gave the rows by ascending user, and the stable sort keeps that
  // order among equal ratings.
  std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) { return a.rating > b.rating; });
  return rows;
}

}  // namespace tb::sessions
