#include "tb_hooks/screen_boxes.h"

#include <fmt/format.h>

#include <algorithm>

#include "record_reads.h"
#include "render_draw/render_draw.h"      // ComputeModelNodeMatrices
#include "render_models/render_models.h"  // kGraphicsMode, part lists
#include "scene/scene_records.h"          // ModelBlock, stream objects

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

// p (row vector, w = 1) times the row-ordered matrix at m.
void transform(const uint8_t* base, uint32_t m, const float (&p)[4], float (&out)[4]) {
  for (uint32_t j = 0; j < 4; ++j) {
    float sum = 0;
    for (uint32_t i = 0; i < 4; ++i) sum += p[i] * LoadF32(base, m + 16 * i + 4 * j);
    out[j] = sum;
  }
}

// The box of a model's vertices under the view-space matrix at `matrix`.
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
  bool any = false;
  ScreenBox box{1, 1, 0, 0};
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t at = data + stride * v;
    const float p[4] = {LoadF32(base, at), LoadF32(base, at + 4), LoadF32(base, at + 8), 1};
    float eye[4], clip[4];
    transform(base, matrix, p, eye);
    transform(base, projection, eye, clip);
    if (!(clip[3] > 1e-4f)) continue;
    const float x = std::clamp((clip[0] / clip[3] + 1) / 2, 0.0f, 1.0f);
    const float y = std::clamp((1 - clip[1] / clip[3]) / 2, 0.0f, 1.0f);
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    any = true;
  }
  if (!any) return std::nullopt;
  return box;
}

}  // namespace

std::optional<ScreenBox> ThingScreenBox(rex::PPCContext& ctx, uint8_t* base, uint32_t instance,
                                        uint32_t projection) {
  if (instance == 0 || projection == 0) return std::nullopt;
  const uint32_t header = Load32(base, instance + 8);
  if (header == 0) return std::nullopt;
  // Node matrix 0 as the model pass computes it for a placed thing (no
  // root matrix, no node state).
  GuestFrame frame(ctx, kNodeMatrices * kMatrixBytes);
  const uint32_t node = frame.locals();
  CallGuest(ctx, base, slots::ComputeModelNodeMatrices, {instance, node, 1, 0, 0});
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
