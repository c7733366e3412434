// The last-hit result of the collision tests and the printable tile labels
// ("p12c3": p or q for the excluded flag, the number, a letter, a digit).
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Reports the last collision hit as two end points and turns tiles into short printable labels and
// back. A label is built from the tile's id and sub id, and parsing reverses that packing so that
// a search of the tile stream can find the tile again. The hit result lives in guest words that
// are cleared here and read back later, with a hit tile taking precedence over a separately stored
// edge. Label texts go into a small ring of guest buffers, so a returned address holds its text
// only until the ring comes round.
constexpr uint32_t kLabelSize = 9;
constexpr uint32_t kLabelBuffers = 8;

void store_point(uint8_t* base, uint32_t out, const TileVertex& v, float s) {
  auto& p = View<Vec3>(base, out);
  p.x = static_cast<float>(v.x) * s;
  p.y = static_cast<float>(v.y) * s;
  p.z = static_cast<float>(v.z) * s;
}

// Writes the two ends of edge k in world units. With 4 vertices and k = 3, a gets vertex 3 and b
// wraps to vertex 0.
void edge_endpoints(PPCContext& ctx, uint8_t* base, uint32_t tile, uint32_t k, uint32_t a, uint32_t b) {
  const auto t = Tile(base, tile);
  const uint32_t n = TileVertexCount(base, tile);
  const float s = TileToWorld(base);
  // The mask keeps any k within 16 vertex entries.
  store_point(base, a, t.vertices[k & 15], s);
  store_point(base, b, t.vertices[NextIndex(ctx, base, k, n) & 15], s);
}

// The upper five bits of the sub id give the letter and the lower three the digit: id 12 with sub
// id 19 has 19 >> 3 = 2 and 19 & 7 = 3, so it reads p12c3. A digit of 0 is left out.
uint32_t label(PPCContext& ctx, uint8_t* base, uint32_t tile) {
  // Read byte-wise: a caller may hand any word it holds, aligned or not.
  const uint32_t i = Load32(base, kTileLabelNext) % kLabelBuffers;
  Store32(base, kTileLabelNext, (i + 1) % kLabelBuffers);
  const uint32_t buffer = kTileLabelBuffers + kLabelSize * i;
  const uint16_t id = Load16(base, tile);
  const uint8_t sub = Load8(base, tile + 2);
  char text[32];
  const int digit = sub & 7;
  std::snprintf(text, sizeof text, "%c%d%c", (id & kTileExcluded) != 0 ? 'q' : 'p', id & 0x7FFF, 'a' + (sub >> 3));
  std::string s(text);
  if (digit != 0) s += static_cast<char>('0' + digit);
  // The longest number, 32767, with its prefix, letter and digit takes 8 characters, which leaves
  // the ninth byte for the terminator.
  s.resize(std::min<size_t>(s.size(), kLabelSize - 1));
  rex::WriteBytes(base, buffer, s.c_str(), s.size() + 1);
  return buffer;
}

// Reads a label; false (and a log line) when the text is none.
bool parse_label(const std::string& text, uint16_t& id, uint8_t& sub) {
  auto fail = [&](const char* why) {
    Log()->warn("Tile label \"{}\": {}", text, why);
    return false;
  };
  if (text.empty() || (text[0] != 'p' && text[0] != 'q')) return fail("does not start with p or q");
  const char* start = text.c_str() + 1;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success.
  errno = 0;
  const unsigned long number = std::strtoul(start, &end, 10);
  if (end == start) return fail("has no tile number");
  // strtoul accepts a minus sign and wraps the value, so the sign is refused separately.
  if (number > 0x7FFF || errno == ERANGE || start[0] == '-') return fail("tile number above 32767");
  const char letter = *end;
  if (letter < 'a' || letter > 'z') return fail("has no letter after the number");
  const char d = end[1];
  uint32_t digit = 0;
  if (d != 0) {
    // 0 is refused because a label leaves a zero digit out.
    if (d < '1' || d > '7') return fail("has a digit outside 1 to 7");
    digit = static_cast<uint32_t>(d - '0');
    if (end[2] != 0) return fail("goes on after its digit");
  }
  id = static_cast<uint16_t>((text[0] == 'q' ? kTileExcluded : 0) | number);
  sub = static_cast<uint8_t>(((letter - 'a') << 3) | digit);
  return true;
}

std::string guest_text(uint8_t* base, uint32_t address) {
  std::string s;
  // The limit of 64 characters ends the read of a text without a terminator.
  for (uint32_t a = address; s.size() < 64; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    s += c;
  }
  return s;
}

// Walks the stream from its start and returns the first match, or 0. The id is compared whole, so
// the excluded flag must match too.
uint32_t find_tile(const uint8_t* base, uint8_t sub, uint16_t id) {
  for (uint32_t t = FirstTile(base); t != 0 && !StreamEnds(base, t); t = NextTile(base, t))
    if (const auto tile = Tile(base, t); tile.id == id && tile.sub_id == sub) return t;
  return 0;
}

}  // namespace

namespace tb::tiles {

uint32_t CallTileLabel(PPCContext& ctx, uint8_t* base, uint32_t tile) {
  return slots::TileDebugLabel.Call(ctx, base, tile);
}

}  // namespace tb::tiles

TB_GUEST_SIGNED_FUNCTION(ClearCollisionResult) {
  Store32(base, kLastHitEdge, 0);
  Store32(base, kLastHitTile, 0);
  Store32(base, kHitEdgeStored, 0);
}

// Returns 0 and leaves both points untouched when no hit is recorded.
TB_GUEST_SIGNED_FUNCTION(GetCollisionResult, uint32_t a, uint32_t b) {
  const uint32_t tile = Load32(base, kLastHitTile);
  if (tile != 0) {
    edge_endpoints(ctx, base, tile, Load32(base, kLastHitEdge), a, b);
    return 1;
  }
  if (Load32(base, kHitEdgeStored) == 0) {
    return 0;
  }
  const float zero = CollisionZero(base);
  for (auto [out, edge] : {std::pair{a, kHitEdgeA}, std::pair{b, kHitEdgeB}}) {
    auto& p = View<Vec3>(base, out);
    const auto& end = View<Vec2>(base, edge);
    // The stored ends are two-dimensional: their second component is the world z, and the height
    // is set to zero.
    p.x = end.x;
    p.y = zero;
    p.z = end.y;
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(TileEdgeEndpoints, uint32_t arg1, uint32_t arg2, uint32_t arg3,
                         uint32_t arg4) { edge_endpoints(ctx, base, arg1, arg2, arg3, arg4); }

TB_GUEST_SIGNED_FUNCTION(TileDebugLabel, uint32_t tile) { return label(ctx, base, tile); }
TB_GUEST_SIGNED_FUNCTION(TileDebugLabelB, uint32_t tile) { return label(ctx, base, tile); }

// Both outputs are written even for an unreadable label, as 0xFFFF and 0xFF.
TB_GUEST_SIGNED_FUNCTION(ParseTileLabel, uint32_t text, uint32_t id_out, uint32_t sub_out) {
  uint16_t id = 0xFFFF;
  uint8_t sub = 0xFF;
  if (!parse_label(guest_text(base, text), id, sub)) {
    id = 0xFFFF;
    sub = 0xFF;
  }
  Store16(base, id_out, id);
  Store8(base, sub_out, sub);
}

TB_GUEST_SIGNED_FUNCTION(FindTileByLabel, uint32_t arg1) {
  const std::string text = guest_text(base, arg1);
  // An empty text is answered quietly, before the parser would log a warning.
  if (text.empty()) {
    return 0;
  }
  uint16_t id = 0xFFFF;
  uint8_t sub = 0xFF;
  if (!parse_label(text, id, sub)) {
    id = 0xFFFF;
    sub = 0xFF;
  }
  return find_tile(base, sub, id);
}

// The sub id comes first and the id second; both are cut to their stored widths.
TB_GUEST_SIGNED_FUNCTION(FindTileById, uint32_t arg1, uint32_t arg2) {
  return find_tile(base, static_cast<uint8_t>(arg1), static_cast<uint16_t>(arg2));
}
