#include "tb_hooks/screen_boxes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "record_reads.h"
#include "render_draw/render_draw.h"      // ComputeModelNodeMatrices
#include "render_models/render_models.h"  // kGraphicsMode, part lists
#include "scene/scene_records.h"          // ModelBlock, stream objects
#include "world_records/world_records.h"  // PositionRecord

namespace tb::hooks {
namespace {

constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kNodeMatrices = 33;
// A model's vertices read for its box: more are left out.
constexpr uint32_t kVertexLimit = 4096;
// The buffer object's data address and size words.
constexpr uint32_t kBufferData = 24, kBufferSize = 28;
// A model record's header and part matrices.
constexpr uint32_t kRecordHeader = 8, kRecordParts = 12;

using Clip = std::array<float, 4>;

// p (a row vector) times the row-ordered matrix at m.
Clip transform(const uint8_t* base, uint32_t m, const Clip& p) {
  Clip out{};
  for (uint32_t j = 0; j < 4; ++j)
    for (uint32_t i = 0; i < 4; ++i) out[j] += p[i] * LoadF32(base, m + 16 * i + 4 * j);
  return out;
}

// A face of the model's box in clip space, as it is cut down by the planes.
using Polygon = std::vector<Clip>;

// How far inside the view's plane k a clip-space point lies: in front of
// the eye (the edges hold only where w is not negative; this plane keeps it
// off 0, which the division cannot take), then the left, right, bottom and
// top edges.
constexpr uint32_t kPlanes = 5;
constexpr float kNearW = 1e-4f;
float inside(const Clip& c, uint32_t k) {
  switch (k) {
    case 0: return c[3] - kNearW;
    case 1: return c[3] + c[0];
    case 2: return c[3] - c[0];
    case 3: return c[3] + c[1];
    default: return c[3] - c[1];
  }
}

// The polygon's part on the inner side of plane k.
Polygon clipped(const Polygon& in, uint32_t k) {
  Polygon out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Clip& a = in[i];
    const Clip& b = in[(i + 1) % in.size()];
    const float da = inside(a, k), db = inside(b, k);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      const float t = da / (da - db);
      Clip c;
      for (uint32_t j = 0; j < 4; ++j) c[j] = a[j] + t * (b[j] - a[j]);
      out.push_back(c);
    }
  }
  return out;
}

// The box on the screen of the part of a model's bounding box (of its
// vertices) that lies in the view, under the view-space matrix at `matrix`;
// none when no part of it does.
std::optional<ScreenBox> box_under(const uint8_t* base, uint32_t header, uint32_t matrix, uint32_t projection) {
  const uint32_t parts =
      Load32(base, header + (Load8(base, kGraphicsMode) != 0 ? kModelPrimaryPartsOffset : kModelAlternativePartsOffset));
  const uint32_t block = parts != 0 ? Load32(base, parts + kPartListSceneDataOffset) : 0;
  if (block == 0) return std::nullopt;
  // Read as a copy, as the draw entry reads it: a part list may place it anywhere.
  const uint32_t streams = ReadRecord<scene::ModelBlock>(base, block).stream_objects;
  const uint32_t stream = streams != 0 ? Load32(base, streams) : 0;
  if (stream == 0) return std::nullopt;
  const uint32_t buffer = Load32(base, stream + scene::kStreamObjectBuffer);
  const uint32_t stride = Load32(base, stream + scene::kStreamObjectStride);
  if (buffer == 0 || stride < 12) return std::nullopt;
  const uint32_t data = Load32(base, buffer + kBufferData) & ~3u;
  const uint32_t count = std::min((Load32(base, buffer + kBufferSize) & ~3u) / stride, kVertexLimit);
  if (count == 0) return std::nullopt;
  std::array<float, 3> low{}, high{};
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t at = data + stride * v;
    for (uint32_t i = 0; i < 3; ++i) {
      const float x = LoadF32(base, at + 4 * i);
      if (!std::isfinite(x)) return std::nullopt;
      low[i] = v == 0 ? x : std::min(low[i], x);
      high[i] = v == 0 ? x : std::max(high[i], x);
    }
  }
  // The box's corners in clip space (corner bit i: the high end of axis i).
  std::array<Clip, 8> corners;
  for (uint32_t k = 0; k < 8; ++k) {
    const Clip p = {(k & 1) ? high[0] : low[0], (k & 2) ? high[1] : low[1], (k & 4) ? high[2] : low[2], 1};
    corners[k] = transform(base, projection, transform(base, matrix, p));
  }
  // Its six faces, each cut to the view: what is left of them is what of
  // the box the view shows.
  static constexpr uint32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                            {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  bool any = false;
  ScreenBox box{1, 1, 0, 0};
  for (const auto& face : kFaces) {
    Polygon poly;
    for (uint32_t k : face) poly.push_back(corners[k]);
    for (uint32_t plane = 0; plane < kPlanes && !poly.empty(); ++plane) poly = clipped(poly, plane);
    for (const Clip& c : poly) {
      const float x = std::clamp((c[0] / c[3] + 1) / 2, 0.0f, 1.0f);
      const float y = std::clamp((1 - c[1] / c[3]) / 2, 0.0f, 1.0f);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return box;
}

}  // namespace

std::optional<ScreenBox> ThingScreenBox(rex::PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t instance,
                                        uint32_t projection) {
  if (position == 0 || instance == 0 || projection == 0) return std::nullopt;
  // A thing the view left out has no part matrices of this frame: the ones
  // its record names lie in a frame pool since handed to others.
  if ((View<PositionRecord>(base, position).flags & kPositionFlagDrawn) == 0) return std::nullopt;
  const uint32_t header = Load32(base, instance + 8);
  if (header == 0) return std::nullopt;
  // Node matrix 0 as the model pass computes it for a placed thing (no
  // root matrix, no node state).
  GuestFrame frame(ctx, kNodeMatrices * kMatrixBytes);
  const uint32_t node = frame.locals();
  slots::ComputeModelNodeMatrices.Call(ctx, base, instance, node, 1, 0u, 0u);
  return box_under(base, header, node, projection);
}

std::optional<ScreenBox> HeldItemScreenBox(const uint8_t* base, uint32_t record, uint32_t projection) {
  if (record == 0 || projection == 0) return std::nullopt;
  const uint32_t header = Load32(base, record + kRecordHeader);
  const uint32_t parts = Load32(base, record + kRecordParts);
  if (header == 0 || parts == 0) return std::nullopt;
  return box_under(base, header, parts, projection);
}

std::string ScreenBoxText(const std::optional<ScreenBox>& box) {
  if (!box) return "none";
  return fmt::format("{:.3f} {:.3f} {:.3f} {:.3f}", box->left, box->top, box->right, box->bottom);
}

}  // namespace tb::hooks
