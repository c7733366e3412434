/*
 * Turns tokens into packed chunks and raw data into block streams. TokenizeBlock finds the
 * matches, EncodeChunk assigns Huffman codes and lays the bits out through a BitEmitter, and
 * EncodeBlockStream frames the chunk or stores the block when packing does not pay. Tests can also
 * hand EncodeChunk their own tokens or code lengths. The order of pushes, refills and extra bytes
 * matters, because it decides where the next 16-bit unit lands in the output.
 */
#include "support/block_encoder.h"

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <stdexcept>

namespace tb::test {
namespace {

uint32_t bit_length(uint32_t v) {
  uint32_t n = 0;
  while (v >> n) ++n;
  return n;
}

// Huffman code lengths limited to 15 bits, at least two symbols used.
std::array<uint8_t, 512> code_lengths(std::array<uint64_t, 512> freq) {
  uint32_t used = 0;
  for (auto f : freq) used += f != 0;
  // A lone symbol would be the root of the tree, at depth 0, and get no code. Unused symbols are
  // added from 0 upwards: if only 256 occurs, symbol 0 joins it and both get one bit.
  for (uint32_t s = 0; used < 2; ++s)
    if (freq[s] == 0) freq[s] = 1, ++used;
  for (;;) {
    struct Node {
      uint64_t weight;
      int left, right, symbol;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    // Equal weights are ordered by node index, so the same counts give the same lengths on each
    // run.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (int s = 0; s < 512; ++s)
      if (freq[s]) {
        nodes.push_back({freq[s], -1, -1, s});
        queue.push({freq[s], int(nodes.size()) - 1});
      }
    while (queue.size() > 1) {
      auto a = queue.top();
      queue.pop();
      auto b = queue.top();
      queue.pop();
      nodes.push_back({a.first + b.first, a.second, b.second, -1});
      queue.push({a.first + b.first, int(nodes.size()) - 1});
    }
    std::array<uint8_t, 512> lengths{};
    uint32_t longest = 0;
    std::vector<std::pair<int, uint32_t>> stack{{queue.top().second, 0}};
    while (!stack.empty()) {
      auto [n, depth] = stack.back();
      stack.pop_back();
      if (nodes[n].symbol >= 0) {
        lengths[nodes[n].symbol] = static_cast<uint8_t>(depth);
        longest = std::max(longest, depth);
      } else {
        stack.push_back({nodes[n].left, depth + 1});
        stack.push_back({nodes[n].right, depth + 1});
      }
    }
    if (longest <= 15) return lengths;
    // Halving flattens the weights, 1000 and 3 becoming 501 and 1, and the | 1 keeps used symbols
    // in the tree. The retries end because the weights sink to 1, where 512 symbols need only 9
    // bits.
    for (auto& f : freq)
      if (f) f = (f >> 1) | 1;
  }
}

// Collects code bits in one list and reserves the places of their 16-bit units in the output, so
// that whole bytes can be appended between units. The first two units follow the 256 bytes of code
// lengths.
struct BitEmitter {
  std::vector<uint8_t> out;
  std::vector<size_t> units;
  std::vector<uint8_t> bits;
  int credit = 16;

  BitEmitter() {
    out.resize(256 + 4);
    units = {256, 258};
  }
  void push(uint32_t count, uint32_t value) {
    for (int i = int(count) - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
    credit -= int(count);
  }
  void refill() {
    // Pushing 10 and then 7 bits takes the credit from 16 to -1, which reserves a unit at the
    // current end and leaves 15. One unit is enough as long as a refill follows at most 16 pushed
    // bits; codes and offsets have at most 15.
    if (credit < 0) {
      units.push_back(out.size());
      out.resize(out.size() + 2);
      credit += 16;
    }
  }
  // Fills the reserved units, high bit first. Places past the last pushed bit become zero.
  void finish() {
    for (size_t j = 0; j < units.size(); ++j) {
      uint32_t unit = 0;
      for (size_t b = 0; b < 16; ++b) {
        size_t at = 16 * j + b;
        unit = (unit << 1) | (at < bits.size() ? bits[at] : 0);
      }
      out[units[j]] = static_cast<uint8_t>(unit >> 8);
      out[units[j] + 1] = static_cast<uint8_t>(unit);
    }
  }
};

}  // namespace

BlockToken Literal(uint8_t byte) { return {byte}; }

BlockToken Match(uint32_t length, uint32_t offset) {
  if (length < 3 || length > 65538 || offset == 0 || offset > 65535)
    throw std::invalid_argument("match out of range");
  // The symbol holds the offset's top bit position b and a length nibble; the bits below the top
  // one follow separately. Length 10 at distance 100 gives b = 6, symbol 256 + 96 + 7 = 359 and
  // offset bits 36.
  uint32_t b = bit_length(offset) - 1;
  BlockToken t{256 + (b << 4), offset - (1u << b), {}};
  if (length - 3 < 15) {
    t.symbol += length - 3;
  } else {
    t.symbol += 15;
    // One byte covers lengths 18 to 272. From 273 on, 255 announces two bytes of length - 3: 273
    // gives 255, 1, 14. The upper limit of 65538 is what still fits them.
    if (length - 18 < 255) {
      t.extra.push_back(static_cast<uint8_t>(length - 18));
    } else {
      uint32_t v = length - 3;
      t.extra = {255, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    }
  }
  return t;
}

BlockToken EndMarker() { return {256}; }

BlockToken LongMatchRaw(uint16_t v, uint32_t offset) {
  // Length 18 yields the symbol whose nibble is 15, and its extra byte is then replaced. This
  // allows a v such as 5, which Match would put in the short form.
  BlockToken t = Match(18, offset);
  t.extra = {255, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return t;
}

std::vector<uint8_t> EncodeChunk(const std::vector<BlockToken>& tokens, const ChunkOptions& options) {
  std::array<uint64_t, 512> freq{};
  for (const auto& t : tokens) ++freq[t.symbol];
  for (uint32_t s : options.extra_symbols) freq[s] += 1;
  std::array<uint8_t, 512> lengths{};
  if (options.header) {
    for (int k = 0; k < 256; ++k) {
      // Even symbols take the low nibble and odd ones the high nibble. A token whose symbol has
      // length 0 in a given header writes no code bits.
      lengths[2 * k] = (*options.header)[k] & 15;
      lengths[2 * k + 1] = (*options.header)[k] >> 4;
    }
  } else {
    lengths = code_lengths(freq);
  }
  // Canonical codes.
  std::array<uint32_t, 512> codes{};
  {
    std::vector<uint32_t> order;
    for (uint32_t s = 0; s < 512; ++s)
      if (lengths[s]) order.push_back(s);
    // Stability keeps symbols of equal length in ascending order, as canonical codes require.
    // Lengths 1, 2, 2 give the codes 0, 10, 11.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
    uint32_t code = 0, prev = order.empty() ? 0 : lengths[order[0]];
    for (uint32_t s : order) {
      code <<= (lengths[s] - prev);
      prev = lengths[s];
      codes[s] = code++;
    }
  }
  BitEmitter e;
  for (int k = 0; k < 256; ++k) e.out[k] = static_cast<uint8_t>(lengths[2 * k] | (lengths[2 * k + 1] << 4));
  for (const auto& t : tokens) {
    e.push(lengths[t.symbol], codes[t.symbol]);
    e.refill();
    if (t.symbol >= 256) {
      uint32_t b = (t.symbol - 256) >> 4;
      e.push(b, t.offset_bits);
      // Extra bytes go in before the refill, so they precede any unit that the offset bits call
      // for.
      for (uint8_t x : t.extra) e.out.push_back(x);
      e.refill();
    }
  }
  e.finish();
  e.out.resize(e.out.size() + options.padding);
  return e.out;
}

std::vector<BlockToken> TokenizeBlock(std::span<const uint8_t> data) {
  std::vector<BlockToken> tokens;
  // Latest position for each hash of three bytes, -1 when there is none. Different triples may
  // share a slot, so the bytes are compared before a match is accepted.
  std::vector<int64_t> head(1 << 16, -1);
  size_t i = 0;
  auto hash = [&](size_t at) {
    return ((uint32_t(data[at]) << 16 | uint32_t(data[at + 1]) << 8 | data[at + 2]) * 2654435761u) >> 16;
  };
  while (i < data.size()) {
    uint32_t best_len = 0, best_off = 0;
    if (i + 3 <= data.size()) {
      uint32_t h = hash(i);
      int64_t cand = head[h];
      if (cand >= 0 && i - size_t(cand) <= 65535) {
        uint32_t len = 0;
        while (i + len < data.size() && len < 65538 && data[cand + len] == data[i + len]) ++len;
        // The source may run into the bytes being matched: six equal bytes become a literal and a
        // match of 5 at distance 1.
        if (len >= 3) best_len = len, best_off = static_cast<uint32_t>(i - cand);
      }
      head[h] = static_cast<int64_t>(i);
    }
    if (best_len) {
      tokens.push_back(Match(best_len, best_off));
      // Positions inside the match are recorded too, so later data can match from the middle of
      // it.
      for (size_t k = 1; k < best_len && i + k + 3 <= data.size(); ++k) head[hash(i + k)] = int64_t(i + k);
      i += best_len;
    } else {
      tokens.push_back(Literal(data[i]));
      ++i;
    }
  }
  tokens.push_back(EndMarker());
  return tokens;
}

std::vector<uint8_t> CompressBlock(std::span<const uint8_t> data) {
  // Two trailing units keep the final refill inside the chunk.
  return EncodeChunk(TokenizeBlock(data), ChunkOptions{{}, std::nullopt, 4});
}

void AppendStoredBlock(std::vector<uint8_t>& stream, std::span<const uint8_t> data) {
  uint32_t n = static_cast<uint32_t>(data.size());
  // The size is written twice. EncodeBlockStream packs only when the chunk is smaller than the
  // block, so its packed blocks differ in the two sizes.
  for (uint32_t v : {n, n})
    for (int s = 24; s >= 0; s -= 8) stream.push_back(static_cast<uint8_t>(v >> s));
  stream.insert(stream.end(), data.begin(), data.end());
}

void AppendPackedBlock(std::vector<uint8_t>& stream, uint32_t output_size, std::span<const uint8_t> chunk) {
  uint32_t p = static_cast<uint32_t>(chunk.size());
  for (uint32_t v : {output_size, p})
    for (int s = 24; s >= 0; s -= 8) stream.push_back(static_cast<uint8_t>(v >> s));
  stream.insert(stream.end(), chunk.begin(), chunk.end());
}

std::vector<uint8_t> EncodeBlockStream(std::span<const uint8_t> data) {
  std::vector<uint8_t> stream;
  for (size_t at = 0; at < data.size(); at += 65536) {
    auto block = data.subspan(at, std::min<size_t>(65536, data.size() - at));
    // A chunk from CompressBlock takes at least 264 bytes: 256 of lengths, 4 of units and 4 of
    // padding. Short blocks are stored without trying.
    if (block.size() > 261) {
      auto chunk = CompressBlock(block);
      if (chunk.size() >= 261 && chunk.size() < block.size()) {
        AppendPackedBlock(stream, static_cast<uint32_t>(block.size()), chunk);
        continue;
      }
    }
    AppendStoredBlock(stream, block);
  }
  return stream;
}

std::vector<uint8_t> TextLikeData(size_t size, uint32_t seed) {
  static const char* words[] = {"stage ", "door ", "model ", "texture ", "player ", "the ", "of ",
                                "and ",   "light ", "sound ", "\n",       "object "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    // The modulus must equal the number of words. The last word is cut where the size is reached.
    const char* w = words[rng() % 12];
    while (*w && out.size() < size) out.push_back(static_cast<uint8_t>(*w++));
  }
  return out;
}

std::vector<uint8_t> RandomData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

std::vector<uint8_t> SkewedData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  // Small values dominate: 0 has a chance of 8 percent and each next value 0.92 times the one
  // before. The standard leaves the distribution's algorithm open, so a seed's bytes may differ
  // between libraries.
  std::geometric_distribution<int> dist(0.08);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(std::min(dist(rng), 255));
  return out;
}

}  // namespace tb::test
