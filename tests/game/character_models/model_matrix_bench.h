#pragma once
// Bench for the part-matrix tests: an animated model record over a node tree
// built per test, its state buffer and part block, a matrix-pass context, and
// reference matrices in float.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "game/character_models/model_builders.h"
#include "game/core_matrix/matrix_bench.h"
#include "image_constants.h"

namespace tb::test {

class ModelMatrixBench : public MatrixBench {
 protected:
  static constexpr uint32_t kNodes = 0x82E00000;
  static constexpr uint32_t kHeader = 0x82E80000;
  static constexpr uint32_t kJointMap = 0x82E80100;    // +4: the joint table
  static constexpr uint32_t kJointTable = 0x82E80200;  // 6-byte entries
  static constexpr uint32_t kModel = 0x82E90000;       // an animated model
  static constexpr uint32_t kStates = 0x82EA0000;
  static constexpr uint32_t kContext = 0x82EB0000;
  static constexpr uint32_t kBaseMatrix = 0x82EB0100;
  static constexpr uint32_t kParts = 0x82EC0000;
  static constexpr float kBendLimit = 1.2f;
  static constexpr float kBendCap = 1.5f;  // the image's 1.5 at the cap's address
  static constexpr uint32_t kSentinel = 0x7F7F7F7F;

  void SetUp() override {
    MatrixBench::SetUp();
    WriteF32(kImageBendLimit, kBendLimit);
    WriteF32(kConst414C, kTwoPi / 65536.0f);
    rex::FillBytes(base(), kModel, 0, 192);
    WriteU16(kModel + 2, 200);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kModel + 12, kParts);
    WriteU32(kModel + 16, kStates);
    WriteF32(kModel + 20, 1.0f);
    WriteU32(kJointMap + 4, kJointTable);
    WriteU32(kContext + 0, 0);
    WriteU32(kContext + 16, kParts);
    ResetParts();
  }
  void ResetParts() {
    for (uint32_t a = kParts; a < kParts + 64 * 16; a += 4) WriteU32(a, kSentinel);
  }

  // The header over the tree, its states laid out and filled.
  void Finish(const NodeTreeBuilder& tree, uint16_t parts) {
    WriteModelHeader(base(), kHeader, tree.first(), parts, kJointMap);
    Call(slots::ModelPrepareStates, {kHeader});
    Call(slots::ModelInitNodeStates, {kModel, tree.first()});
  }
  uint32_t Data(uint32_t node) { return NodeTreeBuilder::Data(base(), node); }
  uint32_t State(uint32_t node) { return Call(slots::ModelNodeState, {kModel, node}).u32(); }
  static uint32_t Part(int p) { return kParts + 64 * uint32_t(p); }
  bool Untouched(uint32_t at, uint32_t bytes = 64) const {
    for (uint32_t a = at; a < at + bytes; a += 4)
      if (ReadU32(a) != kSentinel) return false;
    return true;
  }
  // The view selector's cells: three elevation and six azimuth cells per
  // turn; row i of the cell table gives cell ((value - j) >> shift) + base.
  struct ViewCellRow {
    int32_t base, value;
    uint32_t shift;
  };
  static constexpr ViewCellRow kViewCells[] = {{0, 5, 0}, {20, 10, 1}, {40, -1000, 40}};
  void WriteViewCells() {
    WriteF32(kImageViewElevationScale, 3 / kPi);
    WriteF32(kImageViewAzimuthScale, 3 / kPi);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t row = kViewCellTable + kViewCellRowSize * i;
      WriteU32(row + 0, uint32_t(kViewCells[i].base));
      WriteU32(row + 4, uint32_t(kViewCells[i].value));
      WriteU32(row + 8, kViewCells[i].shift);
    }
  }
  // A kind-7 node's frames: cell k shows frame 100 + k.
  void WriteViewFrames(uint32_t node) {
    for (uint32_t k = 0; k < 150; ++k) WriteU8(Data(node) + 24 + k, uint8_t(100 + k));
  }
  // The frame picked for a viewer in direction v (unit length) of a node
  // whose matrix rows are m's, worked out in double precision.
  static uint32_t ViewFrame(const Mat4& m, V3 v) {
    const auto along = [&](int r) { return double(m[r][0]) * v[0] + double(m[r][1]) * v[1] + double(m[r][2]) * v[2]; };
    const double e = std::acos(std::clamp(along(1), -1.0, 1.0));
    double a = std::acos(std::clamp(along(2) / std::sin(e), -1.0, 1.0));
    if (along(0) < 0 && a > 0) a = 2 * std::numbers::pi - a;
    const int i = int(e * 3 / std::numbers::pi), j = int(a * 3 / std::numbers::pi);
    const ViewCellRow& row = kViewCells[i];
    return uint32_t(100 + (((row.value - j) >> std::min(row.shift, 31u)) + row.base)) << 24;
  }

  // Joint j reads its channels from channel `first` (plain) on.
  void WriteJoint(uint32_t j, uint16_t first) { WriteU16(kJointTable + 6 * j + 2, first); }

  static Mat4 RotY(float a, V3 t = {0, 0, 0}) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {t[0], t[1], t[2], 1}}};
  }
  static Mat4 Translation(V3 t) { return RotY(0, t); }
  // a then b, for row vectors: a x b.
  static Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
  }
  static Mat4 ScaleRow2(Mat4 m, float s) {
    for (int j = 0; j < 3; ++j) m[2][j] *= s;
    return m;
  }
  // The stretch of a folded bend angle.
  static float Stretch(float folded) {
    return folded < kBendLimit ? std::sqrt(1 + std::sin(folded) / std::cos(folded)) : kBendCap;
  }
};

}  // namespace tb::test
