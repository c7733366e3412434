#pragma once
// What the query files share: the option words, image constants and globals
// of the intersection tests, the k-d tree queries and the leaf tests, and
// the host forms of the tests (the translated functions are thin wrappers
// over these; the tests call each other through them).
#include <cstdint>

#include "image_constants.h"
#include "record_reads.h"
#include "scene/query_math.h"
#include "scene/scene.h"
#include "scene/scene_queries.h"

namespace tb::scene {

// --- option words of the intersection tests ---
inline constexpr uint32_t kTriangleSweepOptions = 0x830C8610;  // g_TriangleSweepOptions
inline constexpr uint32_t kRejectNegativeHitTime = 0x830C8614;  // g_RejectNegativeHitTime
inline constexpr uint32_t kOneSidedSegmentTriangle = 0x830C8618;  // g_OneSidedSegmentTriangle
inline constexpr uint32_t kSphereContactRejectNegative = 0x830C861C;  // g_SphereContactRejectNegative

// --- image constants of the intersection tests ---
inline constexpr uint32_t kImageNegativeDetLimit = 0x8206A908;  // kNegativeDetLimit
inline constexpr uint32_t kImageDetToleranceFactor = 0x8206A90C;  // kDetToleranceFactor
inline constexpr uint32_t kImageVectorSweepEpsilon = 0x8206A910;  // kVectorSweepEpsilon, four lanes
inline constexpr uint32_t kImageVectorDetToleranceFactor = 0x8206A920;  // kVectorDetToleranceFactor, four lanes
inline constexpr uint32_t kImageMinNormalSquared = kConstE18;  // kMinNormalSquared

// --- k-d tree queries ---
inline constexpr uint32_t kKdQuery = 0x830C56E8;  // g_KdQuery, KdQueryState, 112 bytes
inline constexpr uint32_t kKdRayLengthThreshold = 0x830C5740;  // g_KdRayLengthThreshold
inline constexpr uint32_t kKdQueryStamp = 0x82F049E8;  // g_KdQueryStamp
inline constexpr uint32_t kQueryTime = 0x830BD0DC;  // g_QueryTime
inline constexpr uint32_t kQueryLeafTime = 0x830BD0D8;  // g_QueryLeafTime
inline constexpr uint32_t kImageSplitScale = 0x8206A70C;    // S
inline constexpr uint32_t kImageLowLimit = kConst6774;      // L-
inline constexpr uint32_t kImageDefaultLimit = 0x8206A708;  // K
inline constexpr uint32_t kImageSegmentLimitVector = 0x8206A710;
inline constexpr uint32_t kImageHitNormalTolerance = 0x82062E04;

struct KdQueryState {
  be<uint32_t> callback;      // +0
  be<uint32_t> shape;         // +4
  be<uint32_t> mesh_node;     // +8
  be<uint32_t> root;          // +12
  be<uint32_t> section;       // +16
  be<uint32_t> mode;          // +20
  be<uint32_t> stamps;        // +24
  be<float> extent[3];        // +28
  be<float> start[3];         // +40
  be<float> end[3];           // +52
  uint8_t unused64[24];
  be<float> ray_length_threshold;  // +88
  be<uint32_t> culled;        // +92
  be<uint32_t> leaves;        // +96
  be<uint32_t> single_steps;  // +100
  be<uint32_t> both_taken;    // +104
  be<uint32_t> record;        // +108
};
static_assert(sizeof(KdQueryState) == 112 && offsetof(KdQueryState, ray_length_threshold) == 88);

// Node flags.
inline constexpr uint16_t kKdLeafBit = 1, kKdBothChildrenBit = 8;
inline constexpr uint32_t kKdSplitNodeSize = 8, kKdIntervalNodeSize = 12;

// A k-d node. Mesh data may place it at any address: read it as a copy.
struct KdNode {
  be<uint16_t> flags;
  be<uint16_t> value;  // +2, leaves: the triangle count; splits: the split fraction
  be<uint32_t> link;   // +4, leaves: the triangle list; inner nodes: the far child
};
static_assert(sizeof(KdNode) == kKdSplitNodeSize);
struct KdIntervalNode {
  KdNode node;
  uint8_t bounds[4];  // +8: child A's upper and lower end, child B's lower and upper end
};
static_assert(sizeof(KdIntervalNode) == kKdIntervalNodeSize);

// MeshSection (72 bytes) fields the queries read.
inline constexpr uint32_t kSectionVertices = 0, kSectionFormat = 4, kSectionShift = 5,
                          kSectionStrideA = 6, kSectionStrideB = 8, kSectionTriangles = 12,
                          kSectionRoot = 20, kSectionMin = 24, kSectionMax = 36,
                          kMeshSectionSize = 72;
// Mesh node (type 6) fields.
inline constexpr uint32_t kNodeType = 16, kNodeDataOffset = 20, kMeshSectionCount = 24,
                          kMeshSections = 28, kMeshFormatWord = 32;

// QueryRecord fields.
inline constexpr uint32_t kRecordFound = 0, kRecordNearest = 4, kRecordPosition = 8,
                          kRecordHits = 20, kRecordHitCount = 24, kRecordCapacity = 28,
                          kRecordWord32 = 32, kRecordMinTime = 36, kRecordTriangle = 40;
inline constexpr uint32_t kQueryHitSize = 160;

// QueryShape fields.
inline constexpr uint32_t kShapeKind = 16, kShapeFrame = 32;
inline constexpr uint32_t kSphereRadius = 100, kSphereMotion = 104, kSphereStart = 116;
inline constexpr uint32_t kSegmentStartVector = 96, kSegmentEndVector = 112, kSegmentStart = 128,
                          kSegmentEnd = 140, kSegmentDirection = 152;
inline constexpr uint32_t kEllipsoidInverse = 96, kEllipsoidRadii = 160, kEllipsoidMotion = 172,
                          kEllipsoidStart = 184;
inline constexpr uint32_t kShapeSphere = 1, kShapeSegment = 3, kShapeEllipsoid = 8;
inline constexpr uint32_t kSegmentShapeSize = 176, kSphereShapeSize = 128, kEllipsoidShapeSize = 208;

// The record a model query fills.
struct ModelQueryRecord {
  be<uint16_t> found;        // +0
  uint8_t unused2[2];
  be<float> nearest;         // +4, the nearest hit time so far
  be<float> position[3];     // +8, where that hit is
  be<uint32_t> hits;         // +20, QueryHits
  be<uint32_t> hit_count;    // +24
  be<uint32_t> capacity;     // +28
  be<uint32_t> word32;       // +32
  be<float> min_time;        // +36
  be<uint32_t> triangle;     // +40, the nearest hit's triangle
};
#define TB_QUERY_RECORD_FIELD(field, offset) static_assert(offsetof(ModelQueryRecord, field) == (offset), #field);
TB_QUERY_RECORD_FIELD(found, kRecordFound)
TB_QUERY_RECORD_FIELD(nearest, kRecordNearest)
TB_QUERY_RECORD_FIELD(position, kRecordPosition)
TB_QUERY_RECORD_FIELD(hits, kRecordHits)
TB_QUERY_RECORD_FIELD(hit_count, kRecordHitCount)
TB_QUERY_RECORD_FIELD(capacity, kRecordCapacity)
TB_QUERY_RECORD_FIELD(word32, kRecordWord32)
TB_QUERY_RECORD_FIELD(min_time, kRecordMinTime)
TB_QUERY_RECORD_FIELD(triangle, kRecordTriangle)
#undef TB_QUERY_RECORD_FIELD

// One hit of a query record.
struct QueryHit {
  be<float> frame[16];      // +0
  be<float> corners[3][3];  // +64
  be<uint32_t> attrs[3];    // +100
  be<float> face[3];        // +112
  be<float> normal[3];      // +124
  be<uint32_t> surface;     // +136
  be<uint32_t> owner;       // +140
  be<uint32_t> index;       // +144
  uint8_t unused148[12];
};
static_assert(offsetof(QueryHit, attrs) == 100 && offsetof(QueryHit, surface) == 136 &&
              offsetof(QueryHit, index) == 144 && sizeof(QueryHit) == kQueryHitSize);

// A mesh section's triangle: three corner indexes and a surface.
struct MeshTriangle {
  be<uint16_t> corner[3];
  be<uint16_t> surface;  // +6
};
static_assert(sizeof(MeshTriangle) == 8);

// A skinned mesh node (type 12), its parts and their triangles: mesh data,
// read as copies.
struct SkinNode {
  uint8_t node[24];
  be<uint32_t> parts;       // +24, SkinParts
  be<uint32_t> vertices;    // +28
  be<uint32_t> stride[3];   // +32, the vertex stride is their sum
  uint8_t unused44[4];
  be<uint32_t> part_count;  // +48
};
static_assert(offsetof(SkinNode, stride) == 32 && offsetof(SkinNode, part_count) == 48);
struct SkinPart {
  be<uint32_t> joint;           // an attach index
  be<float> radius;             // +4
  be<uint32_t> triangles;       // +8, SkinTriangles
  be<uint32_t> triangle_count;  // +12
};
static_assert(sizeof(SkinPart) == 16);
struct JointWeights {
  be<uint16_t> joints[4];
  be<float> weights[4];  // +8
  be<uint32_t> count;    // +24
};
static_assert(sizeof(JointWeights) == 28);
struct SkinTriangle {
  MeshTriangle triangle;
  JointWeights corners[3];  // +8
};
static_assert(sizeof(SkinTriangle) == 92);

// The head every query shape shares, and a sphere's radius after it.
struct QueryShape {
  uint8_t unused0[16];
  be<uint32_t> kind;    // +16
  uint8_t unused20[12];
  be<float> frame[16];  // +32
  uint8_t unused96[4];
  be<float> radius;     // +100, spheres only
};
static_assert(offsetof(QueryShape, kind) == kShapeKind && offsetof(QueryShape, frame) == kShapeFrame &&
              offsetof(QueryShape, radius) == kSphereRadius);

// --- leaf tests and hit reporting ---
inline constexpr uint32_t kVertexDecodeFormat = 0x82F04A50;  // g_VertexDecodeFormat, byte
inline constexpr uint32_t kVertexDecodeScale = 0x830C52A8;  // g_VertexDecodeScale
inline constexpr uint32_t kVertexDecodeShift = 0x830C52AC;  // g_VertexDecodeShift
inline constexpr uint32_t kDecodedTriangle = 0x830C52B0;  // g_DecodedTriangle, 3 x 3 floats
inline constexpr uint32_t kSurfaceFilterOn = 0x830C52D4;  // g_SurfaceFilterOn, byte
inline constexpr uint32_t kSurfaceFlagTable = 0x830C52D8;  // g_SurfaceFlagTable
inline constexpr uint32_t kSurfaceFlagStride = 0x830C52DC;  // g_SurfaceFlagStride
inline constexpr uint32_t kSurfaceMask = 0x82F04A54;  // g_SurfaceMask
inline constexpr uint32_t kLeafTestCount = 0x830BD0D4;  // g_LeafTestCount
inline constexpr uint8_t kVertexFormatFixed16 = 3;

// --- query switches ---
inline constexpr uint32_t kQueryOptionA = 0x830C5298;  // g_QueryOptionA
inline constexpr uint32_t kQueryOptionB = 0x830C529C;  // g_QueryOptionB
inline constexpr uint32_t kQueryOptionC = 0x830C52A0;  // g_QueryOptionC
inline constexpr uint32_t kQueryOptionD = 0x830C52A4;  // g_QueryOptionD
inline constexpr uint32_t kSegmentRecordHits = 0x82F04A00;  // g_SegmentRecordHits
inline constexpr uint32_t kQueryIdentityMatrix = 0x82F04A10;  // g_QueryIdentityMatrix
inline constexpr uint32_t kHitsToWorld = 0x82F049E4;  // g_HitsToWorld

// --- skinned meshes ---
inline constexpr uint32_t kSkinPartMarks = 0x830C52E0;  // g_SkinPartMarks, 256 words
inline constexpr uint32_t kSkinPartMarkValue = 0x830C56E0;  // g_SkinPartMarkValue
inline constexpr uint32_t kSkinPartMarkLimit = 256;

}  // namespace tb::scene

namespace tb::scene::q {

using qmath::F3;

inline bool Option(const uint8_t* base, uint32_t word) { return Load32(base, word) != 0; }
inline float Zero(const uint8_t* base) { return ImageFloat(base, kConstA80); }
inline float One(const uint8_t* base) { return ImageFloat(base, kConstAD8); }

// Intersection maths.
bool BoxesOverlap(const F3& min_a, const F3& max_a, const F3& min_b, const F3& max_b);
bool SphereBoxOverlap(const F3& c, float r, const F3& min, const F3& max);
bool PointInTriangle2D(float au, float av, float bu, float bv, float pu, float pv);
bool PointInTriangleProjected(const F3& p, const F3& a, const F3& b, const F3& n);
bool QuadraticFirstRootInRange(const uint8_t* base, float a, float b, float c, float tmax, float* t);
bool ClipRayToBoxSlabs(const uint8_t* base, const F3& p, const F3& b, const F3& min, const F3& max,
                       const F3& a, float& tnear, float& tfar);
bool RayBoxFirstHit(const uint8_t* base, const F3& p, const F3& b, const F3& min, const F3& max,
                    const F3& a, float tmax, float* t);
bool MovingSpheresContact(const uint8_t* base, const F3& c0, const F3& m0, const F3& c1, float r,
                          const F3& m1, float tmax, float* t);
bool SweptSphereSphere(uint8_t* base, const F3& c0, float r0, const F3& m0, const F3& c1, float r1,
                       const F3& m1, float tmax, float* t);
F3 ReciprocalComponents(const uint8_t* base, const F3& v);

// Triangle tests.
bool SegmentTriangleTwoSided(const uint8_t* base, const F3& t, const F3& e1, const F3& e2,
                             const F3& w, float tmax, float* time);
bool SegmentTriangleTolerant(const uint8_t* base, const F3& s, const F3& p1, const F3& v0,
                             const F3& v1, const F3& v2, const F3& p0, float tmax, float* time,
                             float* u, float* v);
struct Lanes {
  float l[4];
};
bool SegmentTriangleTolerantVector(const uint8_t* base, const Lanes& s, const Lanes& p1,
                                   const Lanes& v0, const Lanes& v1, const Lanes& v2,
                                   const Lanes& p0, const Lanes& tmax, float* time);
bool SphereTriangleOverlapPoint(const uint8_t* base, const F3& s, float r, const F3& v0,
                                const F3& v1, const F3& v2, F3* point);

// Swept sphere and ellipsoid against a triangle. `normal` is cleared first.
bool SweptSphereTriangle(const uint8_t* base, const F3& s, float r, const F3& m, const F3& v0,
                         const F3& v1, const F3& v2, const F3& b, float tmax, float* time,
                         F3& normal);
bool SweptSphereEdge(const uint8_t* base, const F3& u, const F3& d, const F3& a, const F3& w,
                     float p1, float p2, float p3, float p4, float p5, float p6, float& best,
                     F3& normal);
bool SweptSphereVertex(const uint8_t* base, const F3& m, const F3& w, float rr, float a,
                       const F3 edges[2], float tmax, float& best, F3& normal);
bool SweptSphereTriangleVertices(const uint8_t* base, const F3& s, const F3& w, const F3& v0,
                                 const F3& v1, const F3& v2, float rr, float a, float tmax,
                                 float& best, F3& normal);
// g is a row-major 3x3 orientation; the frame change runs through the
// matrix routines on a frame of the guest stack.
bool SweptEllipsoidTriangle(PPCContext& ctx, uint8_t* base, const F3& a, const F3& b, const F3& c,
                            const F3& bm, const F3& e, const F3& f, const float g[9], const F3& h,
                            float tmax, F3& normal, float* time);

// Swept shapes against a box.
bool SweptSphereBox(const uint8_t* base, const F3& c, float r, const F3& a, const F3& min,
                    const F3& max, const F3& b, float tmax, float* time);
bool SweptBoxBox(const uint8_t* base, const F3& gmin, const F3& gmax, const F3& a, const F3& kmin,
                 const F3& kmax, const F3& b, float tmax, float* time);

}  // namespace tb::scene::q

namespace tb::scene::q {

// Hit records. `normal` may be null (no normal: the face normal stands in).
bool AddQueryResult(uint8_t* base, uint32_t record, const F3& c0, const F3& c1, const F3& c2,
                    const uint32_t attrs[3], const F3* normal, uint32_t owner, uint32_t frame,
                    uint32_t surface, uint32_t index);
bool ReportShapeHit(uint8_t* base, const F3& a, const F3& b, const F3& c, const uint32_t attrs[3],
                    const F3* normal, const F3& pos, uint32_t owner, uint32_t frame,
                    uint32_t record, uint32_t surface, float t);

// Vertex decoding: the guest addresses of the three positions (the decoded
// copies for fixed-point vertices) and of their attribute data (0 for none).
struct DecodedCorners {
  uint32_t corner[3];
  uint32_t attrs[3];
};
DecodedCorners DecodeTriangleVertices(uint8_t* base, uint32_t tri, uint32_t array, uint32_t stride);
bool TriangleSurfaceAllowed(const uint8_t* base, uint32_t tri);
void SetVertexDecodeFormat(uint8_t* base, uint32_t format, uint32_t shift);

}  // namespace tb::scene::q

namespace tb::scene::q {

// K-d tree queries. Cells and segments are narrowed and clipped in place.
uint64_t ReadPerformanceCount();
uint32_t VisitKdLeaf(PPCContext& ctx, uint8_t* base, uint32_t leaf, const F3& min, const F3& max);
bool ClipSegmentToHalfSpace(const uint8_t* base, const F3& a, const F3& b, bool upper_side,
                            const F3& extent, unsigned axis, F3& out_a, F3& out_b, float p);
bool ClipSegmentToSlab(const uint8_t* base, const F3& a, const F3& b, const F3& extent,
                       unsigned axis, F3& out_a, F3& out_b, float lo, float hi);
// `all_kept` (when given) tells whether every one of the six clips kept a
// piece; the answer is that of the last clip.
bool ClipSegmentToBox(const uint8_t* base, const F3& min, const F3& max, const F3& a, const F3& b,
                      const F3& extent, F3& out_a, F3& out_b, bool* all_kept = nullptr);
uint32_t RayDescendSplit(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max, F3& a,
                         F3& b);
uint32_t BoxDescendSplit(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max);
uint32_t RayDescendInterval(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max, F3& a,
                            F3& b);
uint32_t BoxDescendInterval(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max,
                            const F3& qhi, const F3& qlo);
struct KdQueryArgs {
  uint32_t mesh_node, section, root, shape, callback, record, format;
};
uint32_t RayQuery(PPCContext& ctx, uint8_t* base, const KdQueryArgs& a, const F3& start,
                  const F3& end, const F3& extent, const F3& root_min, const F3& root_max);
uint32_t BoxQuery(PPCContext& ctx, uint8_t* base, const KdQueryArgs& a, const F3& centre,
                  const F3& half, const F3& root_min, const F3& root_max);

// Mesh node queries.
uint32_t QueryMeshSegment(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                          uint32_t record);
uint32_t QueryMeshSphere(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                         uint32_t record);
uint32_t QueryMeshEllipsoid(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                            uint32_t record);

// Descents stop a branch past this depth of near-child recursion, and a
// query stops after this many node steps: trees come from model files, and
// a node that points back up must not hang the game or exhaust the stack.
inline constexpr unsigned kKdMaxDepth = 128;
inline constexpr uint32_t kKdMaxSteps = 1u << 22;

}  // namespace tb::scene::q

namespace tb::scene::q {

// Whether every read the mesh node queries make of a type-6 node's records
// (sections, vertices, triangles, k-d tree nodes and leaf lists) lies in
// [begin, end), and its child links only point forward (so no descent can
// loop) and no node is reached twice. For model data from files, checked before the node is queried;
// `max_triangles` gets the largest section triangle count (the size of the
// node's stamp array).
bool KdMeshIsWellFormed(const uint8_t* base, uint32_t node, uint32_t begin, uint32_t end,
                        uint32_t* max_triangles);

}  // namespace tb::scene::q

namespace tb::scene::q {

// Skinned mesh nodes and the shape queries.
uint32_t QuerySkinSphere(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                         uint32_t record);
uint32_t QuerySkinSegment(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                          uint32_t record);
uint32_t QueryMeshNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                       uint32_t record);

}  // namespace tb::scene::q
