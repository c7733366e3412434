#pragma once
// The scene layer's model queries: segments and swept spheres against a
// model's node tree, the k-d tree queries of mesh sections, the triangle leaf
// tests with their hit records, the skinned-mesh queries and the
// intersection tests they end in.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the queued debug boxes dropped.
TB_DECLARE_GUEST_SIGNED(ResetSceneBlock, 0x823A9F18, void())

// --- model queries ---
// (mode): the k-d tree query mode and the four query options.
TB_DECLARE_GUEST_SIGNED(SetQueryMode, 0x823A9178, void(uint32_t))  // also known as SetSceneQueryMode
// (query record): nearest fraction one, no hits, the smallest fraction.
TB_DECLARE_GUEST_SIGNED(InitQueryRecord, 0x823A8D58, void(uint32_t))  // also known as InitSceneRecordDefaults
// (query record, capacity, hit array).
TB_DECLARE_GUEST_SIGNED(StoreWordsAt28And20, 0x823A8D80, void(uint32_t, uint32_t, uint32_t))
// (record, word): word +16.
TB_DECLARE_GUEST_SIGNED(StoreWordAt16, 0x823A8650, void(uint32_t, uint32_t))
// (start, end, scene tree record, model matrix, query record) -> 1 on hits.
TB_DECLARE_GUEST_SIGNED(ModelRayTest, 0x823A8C00, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (start, movement, -, scene tree record, model matrix, query record;
// f1 radius; the float takes the third position) -> 1 on hits.
TB_DECLARE_GUEST_SIGNED(ModelSphereSweepTest, 0x823A8AE0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))  // also known as ModelRayTestDirected
// (first node, shape, query record) -> non-zero on a hit.
TB_DECLARE_GUEST(QueryNodeList, 0x823A87F8)
// (query record, scene tree record): hits to world space, surface entries.
TB_DECLARE_GUEST_SIGNED(FinishModelQuery, 0x823A9018, void(uint32_t, uint32_t))
// (record, c0, c1, c2, attribute words, normal or 0, owner, frame; stack:
// surface id, triangle index) -> 1 when added, 0 when the array is full.
TB_DECLARE_GUEST(AddQueryResult, 0x823A8D90)
// (word) each.
TB_DECLARE_GUEST_SIGNED(SetQueryOptionA, 0x823AAE48, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetQueryOptionB, 0x823AAE58, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetQueryOptionC, 0x823AB550, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetQueryOptionD, 0x823AB560, void(uint32_t))

// --- shape queries ---
// (mesh node, shape, query record) -> non-zero on a hit.
TB_DECLARE_GUEST(QueryMeshNode, 0x823ABA88)
// (mesh node, shape, query record, node frame).
TB_DECLARE_GUEST(QueryMeshNodeLocalSphere, 0x823AB6B0)
TB_DECLARE_GUEST(QueryMeshNodeLocalSegment, 0x823AB988)

// --- k-d tree queries ---
// (mesh node, section, root, segment record, shape, extent, callback, root
// max; stack: root min, query record, format word).
TB_DECLARE_GUEST(RayQuery, 0x823A9228)
// (mesh node, section, root, centre, shape, half-size, callback, root min;
// stack: root max, format word, query record).
TB_DECLARE_GUEST(BoxQuery, 0x823A93F8)
// (leaf, cell min, cell max) -> OR of the callback answers.
TB_DECLARE_GUEST(VisitKdLeaf, 0x823ACAF0)
// (A, B, side, extent, -, axis, out A, out B; f1 plane) -> 1 when a piece
// remains.
TB_DECLARE_GUEST(ClipSegmentToHalfSpace, 0x823AC7E8)
// (A, B, extent, -, -, axis, out A, out B; f1 lower, f2 upper).
TB_DECLARE_GUEST(ClipSegmentToSlab, 0x823AC978)
// (box min, box max, A, B, extent, out A, out B).
TB_DECLARE_GUEST_SIGNED(ClipSegmentToBox, 0x823AC9F0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// () -> r3 the 64-bit performance count.
TB_DECLARE_GUEST_SIGNED(ReadPerformanceCount, 0x8240BA90, uint64_t())
// (node, cell min, cell max, segment start, segment end).
TB_DECLARE_GUEST(RayDescendSplit, 0x823ACC18)
TB_DECLARE_GUEST(RayDescendInterval, 0x823ACED8)
// (node, cell min, cell max).
TB_DECLARE_GUEST(BoxDescendSplit, 0x823AD3D0)
// (node, cell min, cell max, query box max, query box min).
TB_DECLARE_GUEST(BoxDescendInterval, 0x823AD508)
// (mesh node, shape, query record) each.
TB_DECLARE_GUEST(QueryMeshSegment, 0x823A9650)
TB_DECLARE_GUEST(QueryMeshSphere, 0x823A98A8)
TB_DECLARE_GUEST(QueryMeshEllipsoid, 0x823A9B08)
// (kind-8 shape, out min, out max).
TB_DECLARE_GUEST_SIGNED(EllipsoidStartBox, 0x823AD780, void(uint32_t, uint32_t, uint32_t))

// --- skinned meshes ---
// (node, shape, query record) each.
TB_DECLARE_GUEST(QuerySkinSphere, 0x823AC5B8)
TB_DECLARE_GUEST(QuerySkinSegment, 0x823AC6C8)
// (shape, leaf test, part, node, query record).
TB_DECLARE_GUEST(QuerySkinPartTriangles, 0x823AC290)
// (joint index, out point).
TB_DECLARE_GUEST_SIGNED(SkinPartCentre, 0x823AC0F0, void(uint32_t, uint32_t))
// (position, joint weights, out position).
TB_DECLARE_GUEST_SIGNED(SkinVertex, 0x823AC1A0, void(uint32_t, uint32_t, uint32_t))
// (attach node + 188, -, joint matrix, out matrix; f1 scale).
TB_DECLARE_GUEST_SIGNED(JointPivotMatrix, 0x823AC018, void(uint32_t, uint32_t, uint32_t, uint32_t, float))
// (part, node): the part's triangles as outlines.
TB_DECLARE_GUEST_SIGNED(DrawSkinPart, 0x823AC3A8, void(uint32_t, uint32_t))

// --- triangle leaf tests and hit reporting ---
// Leaf tests: (shape, triangle record, owner node, vertex array, stride,
// query record) -> 1 on a hit.
TB_DECLARE_GUEST_SIGNED(SphereTriangleLeaf, 0x823AB570, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SegmentTriangleLeaf, 0x823AB050, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(EllipsoidTriangleLeaf, 0x823AD878, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (c0, c1, c2, attribute words, normal, position, owner, frame; stack:
// query record, -, surface id; f1 fraction) -> 1 when accepted.
TB_DECLARE_GUEST(ReportShapeHit, 0x823AB2D0)
// (triangle record) -> non-zero when its surface passes the filter.
TB_DECLARE_GUEST_SIGNED(TriangleSurfaceAllowed, 0x823ABC20, uint32_t(uint32_t))
// DecodeTriangleVertices and SetVertexDecodeFormat are declared in scene.h.
// (48-byte out buffer, triangle, vertex array, stride, out attribute words).
TB_DECLARE_GUEST_SIGNED(DecodeTriangleVectors, 0x823ABE20, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (table, stride).
TB_DECLARE_GUEST_SIGNED(SetSurfaceFlagTable, 0x823ABC08, void(uint32_t, uint32_t))

// --- intersection tests ---
// (min A, max A, min B, max B).
TB_DECLARE_GUEST(BoxesOverlap, 0x823B1090)
// (centre, -, box min, box max; f1 radius).
TB_DECLARE_GUEST(SphereBoxOverlap, 0x823B1170)
// (f1..f6 au, av, bu, bv, pu, pv).
TB_DECLARE_GUEST_SIGNED(PointInTriangle2D, 0x823B1100, uint32_t(float, float, float, float, float, float))
// (point, corner A, corner B, normal).
TB_DECLARE_GUEST(PointInTriangleProjected, 0x823B1238)
// (-, -, -, -, r7 time out; f1 a, f2 b, f3 c, f4 tmax).
TB_DECLARE_GUEST(QuadraticFirstRootInRange, 0x823AF290)
// (origin, point B, box min, box max, point A, tnear in-out, tfar in-out).
TB_DECLARE_GUEST_SIGNED(ClipRayToBoxSlabs, 0x823B07F0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (origin, point B, box min, box max, point A, -, time out; f1 tmax).
TB_DECLARE_GUEST_SIGNED(RayBoxFirstHit, 0x823B0A18, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (c0, m0, c1, -, m1, -, time out; f1 radius sum, f2 tmax).
TB_DECLARE_GUEST(MovingSpheresContact, 0x823B04A0)
// (c0, -, m0, c1, -, m1, -, time out; f1 r0, f2 r1, f3 tmax).
TB_DECLARE_GUEST(SweptSphereSphere, 0x823AF200)
TB_DECLARE_GUEST_SIGNED(SetSphereContactRejectNegative, 0x823B0480, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetSphereContactRejectNegative, 0x823B0490, uint32_t())
// (v, out) and (a, b, out).
TB_DECLARE_GUEST_SIGNED(Vec3ReciprocalComponents, 0x823B1690, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(Vec3MultiplyComponents, 0x823B1708, void(uint32_t, uint32_t, uint32_t))
// (T, E1, E2, W, -, time out; f1 tmax).
TB_DECLARE_GUEST_SIGNED(SegmentTriangleTwoSided, 0x823AF4F0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (S, P1, V0, V1, V2, P0, -, time out; f1 tmax; stack: u out, v out).
TB_DECLARE_GUEST(SegmentTriangleTolerant, 0x823B05B8)
// (r3 time out; v1..v7 S, P1, V0, V1, V2, P0, tmax).
TB_DECLARE_GUEST_SIGNED(SegmentTriangleTolerantVector, 0x823B0AB0, uint32_t(uint32_t))
// (centre, -, V0, V1, V2, point out; f1 radius) and without the point.
TB_DECLARE_GUEST_SIGNED(SphereTriangleOverlapPoint, 0x823B1300, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
TB_DECLARE_GUEST(SphereTriangleOverlap, 0x823B1668)
// (S, -, M, V0, V1, V2, B, -; f1 radius, f2 tmax; stack: time out, normal out).
TB_DECLARE_GUEST(SweptSphereTriangle, 0x823AFE20)
// (U, D, A, W; f1..f6 p1..p6; stack 11 best in-out, 12 normal out).
TB_DECLARE_GUEST(SweptSphereEdge, 0x823AF360)
// (M, W, -, -, edge list, -, best in-out, normal out; f1 rr, f2 a, f3 tmax).
TB_DECLARE_GUEST(SweptSphereVertex, 0x823AFB60)
// (S, W, V0, V1, V2; f1 rr, f2 a, f3 tmax; stack 9 best in-out, 10 normal).
TB_DECLARE_GUEST(SweptSphereTriangleVertices, 0x823AFCC0)
// (A, B, C, Bm, E, F, G, H; stack 9 tmax, 10 normal out, 11 time out).
TB_DECLARE_GUEST(SweptEllipsoidTriangle, 0x823B0E60)
// (centre, -, A, box min, box max, B, -, time out; f1 radius, f2 tmax).
TB_DECLARE_GUEST(SweptSphereBox, 0x823AF6B8)
// (G min, G max, A, K min, K max, B, -, time out; f1 tmax).
TB_DECLARE_GUEST(SweptBoxBox, 0x823B0D38)
