// The service program's line protocol. A request is one line of tokens
// separated by single spaces, numbers in hexadecimal; the answer is one line:
// "OK" with the values asked for, "NONE" for a value never set, or "ERR n"
// with the directory's answer. Every count is checked against the limits
// before anything is taken from the line.
//   CREATE id key host flags public private     FIND id        DELETE id
//   JOIN id n xuid:private...                   LEAVE id n xuid...
//   MODIFY id flags public private              PLAY id 0|1
//   CONTEXT xuid context value                  GETCONTEXT xuid context
//   PROPERTY xuid property bytes|-              GETPROPERTY xuid property
//   STATS id xuid views [view n property:type:value...]...
//   STAT xuid view property
//   BOARD view   -> OK n xuid:rating... (the best kMostBoardRows, ratings as 64-bit two's complement)
#include <algorithm>

#include "consolelib/session_directory.h"
#include "wire_text.h"

namespace tb::sessions {
namespace {

using namespace wire;

bool byte_list(std::string_view token, std::vector<uint8_t>& out) {
  if (token == "-") return true;
  if (token.size() % 2 != 0 || token.size() / 2 > kMostPropertyBytes) return false;
  out.resize(token.size() / 2);
  return ParseHexBytes(token, out.data(), out.size());
}

std::string answer(Answer a) { return a == Answer::kOk ? "OK" : "ERR " + HexNumber(static_cast<uint32_t>(a)); }

// The pair "a:b" (or "a:b:c") split in place.
bool fields(std::string_view token, std::string_view* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const size_t colon = token.find(':');
    if ((colon == std::string_view::npos) != (i + 1 == count)) return false;
    out[i] = token.substr(0, colon);
    if (colon != std::string_view::npos) token.remove_prefix(colon + 1);
  }
  return true;
}

}  // namespace

std::optional<std::string> HandleLine(Directory& d, std::string_view line) {
  if (line.size() > kMostLineBytes) return std::nullopt;
  const auto t = Split(line);
  if (t.empty()) return std::nullopt;
  const std::string_view verb = t[0];
  SessionId id{};
  if (verb == "CREATE" && t.size() == 7) {
    SessionEntry e;
    if (!ParseHexBytes(t[1], e.id.data(), 8) || !ParseHexBytes(t[2], e.key.data(), 16) || !ParseHexBytes(t[3], e.host.data(), 36) ||
        !ParseHex(t[4], e.flags) || !ParseHex(t[5], e.public_slots) || !ParseHex(t[6], e.private_slots))
      return std::nullopt;
    return answer(d.Create(e));
  }
  if ((verb == "FIND" || verb == "DELETE") && t.size() == 2) {
    if (!ParseHexBytes(t[1], id.data(), 8)) return std::nullopt;
    if (verb == "DELETE") return answer(d.Delete(id));
    auto e = d.Find(id);
    if (!e) return answer(Answer::kNoSession);
    std::string s = "OK " + HexBytes(e->key.data(), 16) + " " + HexBytes(e->host.data(), 36) + " " + HexNumber(e->flags) + " " +
                    HexNumber(e->public_slots) + " " + HexNumber(e->private_slots) + " " + (e->in_play ? "1" : "0") +
                    " " + HexNumber(e->members.size());
    for (const Member& m : e->members) s += " " + HexNumber(m.xuid) + (m.private_slot ? ":1" : ":0");
    return s;
  }
  if ((verb == "JOIN" || verb == "LEAVE") && t.size() >= 3) {
    size_t n = 0;
    if (!ParseHexBytes(t[1], id.data(), 8) || !ParseHex(t[2], n) || n > kMostMembers || t.size() != 3 + n) return std::nullopt;
    std::vector<Member> members;
    std::vector<uint64_t> xuids;
    for (size_t i = 0; i < n; ++i) {
      Member m;
      if (verb == "JOIN") {
        std::string_view f[2];
        uint8_t priv = 0;
        if (!fields(t[3 + i], f, 2) || !ParseHex(f[0], m.xuid) || !ParseHex(f[1], priv) || priv > 1) return std::nullopt;
        m.private_slot = priv != 0;
        members.push_back(m);
      } else {
        if (!ParseHex(t[3 + i], m.xuid)) return std::nullopt;
        xuids.push_back(m.xuid);
      }
    }
    return answer(verb == "JOIN" ? d.Join(id, members) : d.Leave(id, xuids));
  }
  if (verb == "MODIFY" && t.size() == 5) {
    uint32_t flags = 0, pub = 0, priv = 0;
    if (!ParseHexBytes(t[1], id.data(), 8) || !ParseHex(t[2], flags) || !ParseHex(t[3], pub) || !ParseHex(t[4], priv))
      return std::nullopt;
    return answer(d.Modify(id, flags, pub, priv));
  }
  if (verb == "PLAY" && t.size() == 3) {
    uint8_t on = 0;
    if (!ParseHexBytes(t[1], id.data(), 8) || !ParseHex(t[2], on) || on > 1) return std::nullopt;
    return answer(d.SetPlay(id, on != 0));
  }
  uint64_t xuid = 0;
  uint32_t key = 0;
  if ((verb == "CONTEXT" || verb == "PROPERTY") && t.size() == 4) {
    if (!ParseHex(t[1], xuid) || !ParseHex(t[2], key)) return std::nullopt;
    if (verb == "CONTEXT") {
      uint32_t value = 0;
      if (!ParseHex(t[3], value)) return std::nullopt;
      return answer(d.SetContext(xuid, key, value));
    }
    std::vector<uint8_t> value;
    if (!byte_list(t[3], value)) return std::nullopt;
    return answer(d.SetProperty(xuid, key, value));
  }
  if ((verb == "GETCONTEXT" || verb == "GETPROPERTY") && t.size() == 3) {
    if (!ParseHex(t[1], xuid) || !ParseHex(t[2], key)) return std::nullopt;
    if (verb == "GETCONTEXT") {
      auto v = d.Context(xuid, key);
      return v ? "OK " + HexNumber(*v) : std::string("NONE");
    }
    auto v = d.Property(xuid, key);
    return v ? "OK " + HexBytes(v->data(), v->size()) : std::string("NONE");
  }
  if (verb == "STAT" && t.size() == 4) {
    uint32_t view = 0;
    if (!ParseHex(t[1], xuid) || !ParseHex(t[2], view) || !ParseHex(t[3], key)) return std::nullopt;
    auto v = d.StatValueOf(xuid, view, key);
    return v ? "OK " + HexNumber(*v) : std::string("NONE");
  }
  if (verb == "BOARD" && t.size() == 2) {
    uint32_t view = 0;
    if (!ParseHex(t[1], view)) return std::nullopt;
    const std::vector<BoardRow> rows = d.Board(view);
    const size_t n = std::min(rows.size(), kMostBoardRows);
    std::string out = "OK " + HexNumber(n);
    for (size_t i = 0; i < n; ++i)
      out += " " + HexNumber(rows[i].xuid) + ":" + HexNumber(static_cast<uint64_t>(rows[i].rating));
    return out;
  }
  if (verb == "STATS" && t.size() >= 4) {
    size_t views = 0;
    if (!ParseHexBytes(t[1], id.data(), 8) || !ParseHex(t[2], xuid) || !ParseHex(t[3], views) || views > kMostViews)
      return std::nullopt;
    std::vector<StatView> list;
    size_t at = 4;
    for (size_t v = 0; v < views; ++v) {
      StatView view;
      size_t n = 0;
      if (at + 2 > t.size() || !ParseHex(t[at], view.view) || !ParseHex(t[at + 1], n) || n > kMostValuesPerView)
        return std::nullopt;
      at += 2;
      if (t.size() - at < n) return std::nullopt;
      for (size_t i = 0; i < n; ++i, ++at) {
        std::string_view f[3];
        StatValue value;
        if (!fields(t[at], f, 3) || !ParseHex(f[0], value.property) || !ParseHex(f[1], value.type) ||
            !ParseHex(f[2], value.value) || (value.type != 1 && value.type != 2))
          return std::nullopt;
        view.values.push_back(value);
      }
      list.push_back(std::move(view));
    }
    if (at != t.size()) return std::nullopt;
    return answer(d.WriteStats(id, xuid, list));
  }
  return std::nullopt;
}

}  // namespace tb::sessions
