#pragma once
// Vertex decoding: the console's packed big-endian vertex formats turned into
// a host layout of the draw's own, one range of vertices at a time, large
// ranges in 2048-vertex batches on a small worker pool. Also the hashes that
// identify a draw's geometry and index list for the geometry cache.
#include <cstdint>
#include <vector>

namespace tb::native {

inline constexpr uint16_t kIdentitySwizzle = 0x688;
inline constexpr uint32_t kMaxVertexElements = 32;

struct VertexElement {
  uint16_t slot = 0;    // fetch slot or stream
  uint16_t offset = 0;  // within a vertex of its source
  uint32_t format = 0;  // bits 0..5 data format, bit 8 signed, bit 9 integer
  uint8_t usage = 0, usage_index = 0;
  int8_t exponent = 0;
  uint16_t swizzle = kIdentitySwizzle;
  bool operator==(const VertexElement&) const = default;
};

struct VertexSource {
  uint32_t address = 0, stride = 0, endian = 0;  // hashed as these three words
  bool operator==(const VertexSource&) const = default;
};

enum class HostVertexFormat : uint32_t {
  kR8G8B8A8Unorm, kR8G8B8A8Snorm, kR8G8B8A8Uint,
  kR16G16Unorm, kR16G16Snorm, kR16G16B16A16Unorm, kR16G16B16A16Snorm,
  kR16G16Float, kR16G16B16A16Float,
  kR32Float, kR32G32Float, kR32G32B32Float, kR32G32B32A32Float,
  kR32Uint, kR32G32B32A32Uint,
};

struct HostFormat {
  HostVertexFormat format = HostVertexFormat::kR32G32B32A32Float;
  uint32_t size = 16;
  uint32_t write_kind = 0;
};

HostFormat HostFormatFor(const VertexElement& element);

// Decodes one element of one vertex from `guest` (host pointer to its bytes).
void DecodeElement(const VertexElement& element, const uint8_t* guest, uint32_t endian, uint8_t* dest,
                   const HostFormat& host);

// Bytes of guest memory one element reads (0 for a format not decoded).
uint32_t GuestElementBytes(uint32_t format);

// Elements whose host bytes are their guest words in another byte order
// (floats, bytes, normalised shorts, halves, packed normals, all with the
// identity swizzle), merged where they follow each other in both layouts:
// decoded as a strided byte shuffle instead of element by element.
inline constexpr uint32_t kMaxRunWords = 16;
struct CopyRun {
  uint32_t source = 0;
  uint32_t guest_offset = 0, host_offset = 0;
  uint32_t words = 0;
  uint8_t order[kMaxRunWords] = {};  // per word: 0 as is, 1 bytes of each half, 2 all four, 3 halves
  // The run as 16-byte pieces (the last one may overlap the one before) and
  // each piece's byte shuffle, made from `order` by the plan.
  uint32_t pieces = 0;
  uint8_t piece_at[kMaxRunWords / 4 + 1] = {};
  uint8_t shuffle[kMaxRunWords / 4 + 1][16] = {};
};

// A draw's decode layout: elements, their sources and host placement.
struct DecodeLayout {
  std::vector<VertexElement> elements;
  std::vector<VertexSource> sources;
  std::vector<uint32_t> source_of;  // per element: index into sources
  std::vector<HostFormat> host;
  std::vector<uint32_t> host_offsets;
  uint32_t host_stride = 0;
  // The decode plan: copy runs, half-float pairs widened to four floats
  // (runs of one or two words), and the elements left to the general path.
  bool planned = false;
  std::vector<CopyRun> runs;
  std::vector<CopyRun> halves;
  std::vector<uint32_t> general;
};

// Host formats, offsets and stride from the elements, and the decode plan
// (so the sources and source_of must be filled first).
void PlaceElements(DecodeLayout* layout);

// Decodes `count` vertices from `first` into `dest`; false when a read would
// leave guest memory (nothing is read then).
bool DecodeRange(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                 uint8_t* dest);
// The same through the per-element path alone, whatever the plan says; the
// planned decode must match it byte for byte.
bool DecodeRangeGeneral(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                        uint8_t* dest);
// Whether the copy runs use the processor's byte shuffle (else plain
// loops); tests turn it off to hold the plain loops to the same bytes.
bool DecodeUsesShuffle();
void SetDecodeShuffle(bool on);

inline constexpr uint32_t kDecodeBatch = 2048;
inline constexpr uint32_t kParallelDecodeFrom = 4096;
// Decode workers for a machine with that many hardware threads.
uint32_t DecodeWorkerCount(uint32_t hardware_threads);
// How many batches DecodeVertices splits `count` vertices into (1 for a
// decode that stays on the calling thread).
uint32_t DecodeBatchCount(uint32_t count);
// Whole-draw decode: on the calling thread up to 4095 vertices, else in
// batches shared with the decode pool.
bool DecodeVertices(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                    uint8_t* dest);
// How many times the pool took a job (tests).
uint64_t DecodePoolJobs();

// Content hash of the vertex bytes a draw reads; false when a range would
// leave guest memory.
bool HashVertexRanges(const uint8_t* base, const std::vector<VertexSource>& sources, uint32_t first,
                      uint32_t count, uint64_t* hash);

uint64_t GeometryKey(const std::vector<VertexSource>& sources, const std::vector<VertexElement>& elements,
                     uint64_t lowest, uint32_t vertex_count);
uint64_t IndexKey(uint32_t index_address, uint32_t count, uint32_t primitive, bool wide,
                  uint32_t base_vertex);

}  // namespace tb::native
