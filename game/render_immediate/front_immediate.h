#pragma once
// Shared pieces of the front end's immediate drawing: its batch record, the
// screen matrices, the image constants it reads and the device fields that
// the game's code writes in place of the library's setters.
#include "console_d3d/console_d3d.h"
#include "render_device/render_device.h"
#include "render_immediate/front_draw_calls.h"
#include "render_immediate/immediate_internal.h"
#include "render_immediate/render_immediate.h"
#include "tb_pch/device_words.h"

namespace tb::front {

// The front end's immediate batch record: +0 write pointer, +4 stride.
inline constexpr uint32_t kScreenPixelMatrix = 0x82F0CCC0;
inline constexpr uint32_t kScreenUnitMatrix = 0x82F0CD00;
inline constexpr uint32_t kImmediateVertexCount = 0x82F0CD40;
inline constexpr uint32_t kImmediateVertexTarget = 0x82F0CD44;
inline constexpr uint32_t kDepthOffsetActive = 0x82F0CD48;
inline constexpr uint32_t kScreenTopInset = 0x82F0DCF8;
inline constexpr uint32_t kDepthOffsetWorldMatrix = 0x82F0DD10;
inline constexpr uint32_t kDepthOffsetBias = 0x82F0DD50;

// Image constants.
inline constexpr uint32_t kImageDepthOffsetRaise = 0x82420288;
// The c7 vector while the depth offset is on (w is the zero constant) and off.
inline constexpr uint32_t kImageC7On[4] = {0x82420254, 0x82420258, 0x8242025C, 0x82000A80};
inline constexpr uint32_t kImageC7Off[4] = {0x8242028C, 0x82420290, 0x82420294, 0x82420298};

// Device object fields.
inline constexpr uint32_t kDeviceVertexPending = device_words::kVertexPending;
inline constexpr uint32_t kDevicePixelPending = device_words::kPixelPending;
inline constexpr uint32_t kDeviceFetchPending = device_words::kFetchPending;
inline constexpr uint32_t kDeviceSampler0Fetch0 = device_words::kFetchConstants;
inline constexpr uint32_t kDeviceSampler0Fetch3 = device_words::kFetchConstants + 12;
inline constexpr uint32_t kDeviceVertexC7 = device_words::kVertexConstants + 16 * 7;
inline constexpr uint32_t kDevicePixelC0 = device_words::kPixelConstants;
static_assert(kDeviceVertexC7 == 0x7F0);
inline constexpr uint64_t kVertexC4To7Pending = 0x4000000000000000ull;
inline constexpr uint64_t kPixelC0To3Pending = 0x8000000000000000ull;
inline constexpr uint64_t kSampler0Pending = 0x0000000080000000ull;

inline constexpr uint32_t kTriangleList = 4;

using immediate_detail::Device;
using immediate_detail::FloatArg;

// The render states of flags: bit 0 culls clockwise triangles, bit 1 adds.
void SetImmediateRenderStates(PPCContext& ctx, uint8_t* base, uint32_t flags);
// The world, view and projection slots from the caller's view and world
// matrices (0 = none).
void ApplyMatrixSlots(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t world);
// Sampler 0: filters, mip field, both address fields.
void SetupSampler0(PPCContext& ctx, uint8_t* base, uint32_t filter, uint32_t mip,
                   uint32_t address);
void SetStride(PPCContext& ctx, uint8_t* base, uint32_t stride);
void BeginTriangles(PPCContext& ctx, uint8_t* base, uint32_t count);
void EndBatch(PPCContext& ctx, uint8_t* base);

// Vertex writes through the record's write pointer.
inline uint32_t WritePointer(const uint8_t* base) { return Load32(base, kImmediateDrawState); }
inline void SetWritePointer(uint8_t* base, uint32_t p) { Store32(base, kImmediateDrawState, p); }

}  // namespace tb::front
