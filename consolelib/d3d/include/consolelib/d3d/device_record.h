#pragma once
// The console Direct3D library stand-in: the device record it keeps in guest
// memory, the resource objects it hands out and the log of the calls it
// answered. Game code and the native renderer read the record's words
// directly, so the offsets below are fixed; the words past kStandInArea are
// the stand-in's own book-keeping.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tb_pch.h"
#include "tb_pch/device_words.h"

namespace tb::d3d {

// --- device record ---
inline constexpr uint32_t kDeviceRecordSize = 0x5800;
// Pending masks, 64-bit big-endian: vertex constant group g (registers
// 4g..4g+3) is bit 63 - g of +0, pixel groups likewise at +8; sampler s's
// fetch constant is bit 31 - s of +0x18.
inline constexpr uint32_t kVertexPending = device_words::kVertexPending;
inline constexpr uint32_t kPixelPending = device_words::kPixelPending;
inline constexpr uint32_t kFetchPending = device_words::kFetchPending;
// Texture fetch constants, 24 bytes per sampler (32 samplers); vertex fetch
// constants share the area, 8 bytes per slot.
inline constexpr uint32_t kFetchConstants = device_words::kFetchConstants;
inline constexpr uint32_t kFetchConstantSize = device_words::kFetchConstantSize;
inline constexpr uint32_t kSamplerCount = 32;
inline constexpr uint32_t kVertexConstants = device_words::kVertexConstants;
inline constexpr uint32_t kPixelConstants = device_words::kPixelConstants;
inline constexpr uint32_t kConstantRegisters = device_words::kConstantRegisters;
inline constexpr uint32_t kVertexBoolConstants = 10112;
inline constexpr uint32_t kPixelBoolConstants = 10128;
// Render-state registers.
inline constexpr uint32_t kAlphaRef = 10500;       // float
inline constexpr uint32_t kDepthControl = 10548;   // 0 stencil, 1 z test, 2 z write, 4..6 z func
inline constexpr uint32_t kColourControl = 10556;  // 0..2 alpha func, 3 alpha test, 4 coverage
inline constexpr uint32_t kModeControl = 10568;    // 0..2 cull, 3..4 fill mode
inline constexpr uint32_t kViewportControl = 10572;  // 0..5 viewport transform on
inline constexpr uint32_t kVertexControl = 10688;  // 0 half-pixel offset off
inline constexpr uint32_t kVertexDeclaration = 11812;
inline constexpr uint32_t kBlendControl = 11840;   // colour 0..4 src 5..7 op 8..12 dest, alpha +16
inline constexpr uint32_t kBlendEnable = 11844;    // bit 31 blend, bit 30 separate alpha
inline constexpr uint32_t kColourWriteMask = 11852;
inline constexpr uint32_t kDepthEnable = 11868;
inline constexpr uint32_t kIndexBuffer = 12428;
inline constexpr uint32_t kViewport = 12640;       // x, y, width, height, min z, max z (floats)
inline constexpr uint32_t kPixelShader = 12684;
inline constexpr uint32_t kVertexShader = 12688;
// The stand-in's own words.
inline constexpr uint32_t kStandInArea = 0x3200;
inline constexpr uint32_t kRenderTargets = 0x3200;    // 4 surfaces
inline constexpr uint32_t kDepthStencil = 0x3210;
inline constexpr uint32_t kPendingPrimitive = 0x3214;  // open BeginVertices
inline constexpr uint32_t kPendingCount = 0x3218;
inline constexpr uint32_t kPendingStride = 0x321C;
inline constexpr uint32_t kPendingPointer = 0x3220;
inline constexpr uint32_t kVertexRing = 0x3224;       // its base, then its size
inline constexpr uint32_t kVertexRingSize = 0x3228;
inline constexpr uint32_t kVertexRingNext = 0x322C;    // offset of the next batch
inline constexpr uint32_t kTextures = 0x3230;          // 32 textures bound
inline constexpr uint32_t kStreams = 0x32B0;           // 16 x (buffer, offset, stride)
inline constexpr uint32_t kStencilRef = 0x3370;
inline constexpr uint32_t kStencilPass = 0x3374;
inline constexpr uint32_t kDepthBias = 0x3378;         // float bits as given
inline constexpr uint32_t kSlopeScaleDepthBias = 0x337C;
inline constexpr uint32_t kFrameCount = 0x3380;        // swaps made
inline constexpr uint32_t kBehaviourFlags = 0x3384;
inline constexpr uint32_t kPresentParameters = 0x3388;  // as handed to creation
inline constexpr uint32_t kFillMode = 0x338C;
inline constexpr uint32_t kResolveCount = 0x3390;
inline constexpr uint32_t kStencilFunc = 0x3394;
inline constexpr uint32_t kStencilMask = 0x3398;
inline constexpr uint32_t kTwoSidedStencil = 0x339C;
inline constexpr uint32_t kPresentCopy = 0x3400;       // 124 bytes
inline constexpr uint32_t kPresentCopySize = 124;
static_assert(kPresentCopy + kPresentCopySize <= 0x3500);
// Fences and frames, as the library keeps them: the id block's first word is
// the completed-fence value (its +0x3C the ring's read index written back).
inline constexpr uint32_t kIdBlockAddress = 10896;
inline constexpr uint32_t kIssuedFence = 10908;
inline constexpr uint32_t kWaitFlags = 10941;  // byte; bit value 2: waits skip the blocking check's hook
inline constexpr uint8_t kWaitsSkipHook = 2;
inline constexpr uint32_t kSubmitCount = 16544;
inline constexpr uint32_t kPresentedCount = 16552;
// The stand-in's id block and the blocker object of its waits.
inline constexpr uint32_t kStandInIdBlock = 0x5780;  // 0x40 bytes
inline constexpr uint32_t kStandInBlocker = 0x57C0;  // 0x10 bytes
static_assert(kStandInBlocker + 0x10 <= kDeviceRecordSize);

// The port's hooks in the blocking check that every wait for the GPU runs,
// and right after a swap's vertical-blank call (see gpu_wait.cpp).
using BlockingCheckHook = void (*)(rex::PPCRegister* thread_block, rex::PPCRegister* tick);
using SwapHook = void (*)(rex::PPCRegister* device);
void SetGpuWaitHooks(BlockingCheckHook blocking_check, SwapHook after_swap);
// What stands for the GPU: it completes fences. The stand-in's own one
// completes each fence as it is issued (the native renderer draws on the
// CPU's time); tests put one that completes late or never.
using FenceCompleter = void (*)(uint8_t* base, uint32_t device);
void SetFenceCompleter(FenceCompleter completer);
// Waits until the fence is reached, running the blocking check meanwhile
// (at least once per wait, as the library's loops do).
void BlockOnFence(rex::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t fence);

// The room BeginVertices hands out from; a request beyond it fails.
inline constexpr uint32_t kVertexRingBytes = 1u << 20;

// --- resource objects ---
// Every resource starts with a common word (its type in bits 0..3, for index
// buffers bit 31 for 32-bit indices) and a reference count.
enum ResourceType : uint32_t {
  kTextureResource = 3,
  kSurfaceResource = 4,
  kVertexBufferResource = 5,
  kIndexBufferResource = 6,
  kShaderResource = 7,
  kDeclarationResource = 8,
  kCompileBufferResource = 9,
};

struct ResourceHeader {
  be<uint32_t> common;
  be<uint32_t> ref_count;
  be<uint32_t> fence;
  be<uint32_t> read_fence;
  be<uint32_t> identifier;
  be<uint32_t> base_flush;
};
static_assert(sizeof(ResourceHeader) == 24);

// Vertex and index buffers: +24 the data address (two low bits clear), +28
// the size with the endian mode in bits 0..1.
struct BufferObject {
  ResourceHeader header;
  be<uint32_t> address;
  be<uint32_t> size_endian;
  be<uint32_t> locks;
};
static_assert(offsetof(BufferObject, address) == 24 && offsetof(BufferObject, size_endian) == 28);

// A vertex or index buffer's data address.
inline uint32_t BufferData(const uint8_t* base, uint32_t buffer) {
  return Load32(base, buffer + offsetof(BufferObject, address)) & ~3u;
}
// Index buffers with bit 31 of their common word hold 32-bit indices.
inline constexpr uint32_t kWideIndices = 0x80000000u;

// The indices a DrawIndexedVertices from index `start` reads, as the
// stand-in and the native renderer both take them from the device's bound
// index buffer; none while no buffer is bound.
struct BoundIndexData {
  uint32_t address = 0;
  bool wide = false;  // 32-bit indices, else 16-bit
};
inline std::optional<BoundIndexData> BoundIndices(const uint8_t* base, uint32_t device, uint32_t start) {
  const uint32_t buffer = Load32(base, device + kIndexBuffer);
  if (buffer == 0) return std::nullopt;
  const bool wide = (Load32(base, buffer) & kWideIndices) != 0;
  return BoundIndexData{BufferData(base, buffer) + (start << (wide ? 2 : 1)), wide};
}

// The console texture header: 52 bytes, the six fetch-constant words at +28.
// Headers made by the game (SetTextureHeader) have nothing past +52, so the
// stand-in finds everything from the fetch words.
struct TextureHeader {
  ResourceHeader header;
  be<uint32_t> mip_flush;
  be<uint32_t> fetch[6];
};
static_assert(sizeof(TextureHeader) == 52 && offsetof(TextureHeader, fetch) == 28);

// Surfaces: +44 the bytes they take in embedded frame memory (so a depth
// surface can be placed after a colour one).
struct SurfaceObject {
  ResourceHeader header;
  be<uint32_t> width, height, format;
  be<uint32_t> multisample;
  be<uint32_t> pitch;
  be<uint32_t> frame_bytes;  // +44
  be<uint32_t> edram_base, hiz_base, exponent_bias;
};
static_assert(offsetof(SurfaceObject, frame_bytes) == 44);

// Shaders: the microcode address at +24 (pixel) or +32 (vertex), the
// function they were made from, and a copy of its container header at
// kPixelShaderContainer or kVertexShaderContainer.
struct ShaderObject {
  ResourceHeader header;
  be<uint32_t> pixel_microcode;   // +24
  be<uint32_t> function;          // +28
  be<uint32_t> vertex_microcode;  // +32
};
static_assert(offsetof(ShaderObject, vertex_microcode) == 32);

// Vertex declarations: +24 element count, +52 the 12-byte elements, the
// 0xFF-stream end element included.
inline constexpr uint32_t kDeclarationCount = 24;
inline constexpr uint32_t kDeclarationElements = 52;
inline constexpr uint32_t kDeclarationMaxElements = 64;

// --- texture layout from the fetch words ---
struct TextureLayout {
  uint32_t format = 0;  // format number, fetch word 1 bits 0..5
  uint32_t width = 0, height = 0;
  uint32_t levels = 0;
  uint32_t base = 0;  // level 0
  uint32_t mips = 0;  // levels 1 and up
  uint32_t block = 1;       // texels per block side
  uint32_t block_bytes = 4;
};
TextureLayout ReadTextureLayout(const uint8_t* base, uint32_t header);
// Bytes per block (1 x 1 for plain formats, 4 x 4 for compressed ones).
void FormatBlock(uint32_t format_number, uint32_t& block, uint32_t& block_bytes);
// Row pitch of level n, 256-byte aligned; its rows of blocks; its address.
uint32_t LevelPitch(const TextureLayout& t, uint32_t level);
uint32_t LevelRows(const TextureLayout& t, uint32_t level);
uint32_t LevelAddress(const TextureLayout& t, uint32_t level);
// Bytes of levels 1..levels-1.
uint32_t MipBytes(const TextureLayout& t);
// Fills a 52-byte header for the given size and format code with its data at
// `data` and its mip levels at `mips` (the fetch words; nothing is
// allocated).
void WriteTextureHeader(uint8_t* base, uint32_t header, uint32_t width, uint32_t height,
                        uint32_t levels, uint32_t format, uint32_t data, uint32_t mips);

// --- host side ---
// One call the stand-in answered: the entry point's name and r3..r10, f1.
struct DeviceCall {
  std::string name;
  uint32_t r[8];
  double f1;
};
// One draw the device was given (BeginVertices closed, or a Draw call).
struct DeviceDraw {
  std::string kind;  // "vertices", "up", "stream", "indexed"
  uint32_t primitive, count, stride, data;
};
// The draws and calls since the last ResetStandIn, in order; of a long run
// only the latest (kStandInLogLimit to twice that many) are kept.
inline constexpr size_t kStandInLogLimit = 32768;
const std::vector<DeviceDraw>& Draws();
void RecordDraw(DeviceDraw draw);
const std::vector<DeviceCall>& CallLog();
std::vector<DeviceCall> CallsTo(const std::string& name);
// Forgets the log and the compiled texts (each test's guest memory is fresh).
void ResetStandIn();
void LogCall(const char* name, const rex::PPCContext& ctx);
// The HLSL text a compiled buffer was made from ("" when unknown).
std::string CompiledSource(const uint8_t* base, uint32_t code);

// Guest memory for the stand-in's objects and data (the system library's
// physical memory); 0 on failure.
uint32_t AllocateGuest(uint8_t* base, uint32_t size, uint32_t alignment = 16);
void FreeGuest(uint8_t* base, uint32_t block);

// The device record's words.
inline uint32_t DeviceWord(const uint8_t* base, uint32_t device, uint32_t offset) {
  return Load32(base, device + offset);
}
inline void SetDeviceBits(uint8_t* base, uint32_t device, uint32_t offset, unsigned shift,
                          uint32_t mask, uint32_t value) {
  const uint32_t word = Load32(base, device + offset);
  Store32(base, device + offset, (word & ~(mask << shift)) | ((value & mask) << shift));
}
inline void MarkPending(uint8_t* base, uint32_t device, uint32_t offset, uint64_t bits) {
  Store64(base, device + offset, Load64(base, device + offset) | bits);
}
// The pending bits of `count` constant registers from `first`.
uint64_t ConstantGroupBits(uint32_t first, uint32_t count);

}  // namespace tb::d3d

// Methods of the compile buffers (slot 2 Release, 3 GetBufferPointer, 4
// GetBufferSize). The game reaches them only through the buffers' virtual
// tables; they take free addresses inside the console library's code, which
// the stand-in replaces whole.
TB_DECLARE_GUEST(D3DXBuffer_QueryInterface, 0x8219F000)
TB_DECLARE_GUEST(D3DXBuffer_AddRef, 0x8219F004)
TB_DECLARE_GUEST(D3DXBuffer_Release, 0x8219F008)
TB_DECLARE_GUEST(D3DXBuffer_GetBufferPointer, 0x8219F00C)
TB_DECLARE_GUEST(D3DXBuffer_GetBufferSize, 0x8219F010)

// The device's state-setter tables: a state identifier is a byte offset,
// the setter of render state id at device +64 + id (called with the device
// and the value), of sampler state id at device +468 + id (device, sampler,
// value). The identifiers are the stand-in's own order below; every other
// slot holds a setter that logs the unknown identifier and does nothing.
// The table entries, at free addresses of the replaced library code.
#define TB_D3D_RENDER_STATES(X) \
  X(ZEnable, 0x8219F100) \
  X(ZFunc, 0x8219F104) \
  X(ZWriteEnable, 0x8219F108) \
  X(FillMode, 0x8219F10C) \
  X(CullMode, 0x8219F110) \
  X(AlphaBlendEnable, 0x8219F114) \
  X(SrcBlend, 0x8219F118) \
  X(DestBlend, 0x8219F11C) \
  X(BlendOp, 0x8219F120) \
  X(AlphaTestEnable, 0x8219F124) \
  X(AlphaFunc, 0x8219F128) \
  X(AlphaRef, 0x8219F12C) \
  X(StencilEnable, 0x8219F130) \
  X(StencilRef, 0x8219F134) \
  X(StencilPass, 0x8219F138) \
  X(DepthBias, 0x8219F13C) \
  X(SlopeScaleDepthBias, 0x8219F140) \
  X(ViewportEnable, 0x8219F144) \
  X(HalfPixelOffset, 0x8219F148) \
  X(ColorWriteEnable, 0x8219F14C)
#define TB_D3D_SAMPLER_STATES(X) \
  X(AddressU, 0x8219F180) \
  X(AddressV, 0x8219F184) \
  X(MagFilter, 0x8219F188) \
  X(MinFilter, 0x8219F18C) \
  X(MipFilter, 0x8219F190) \
  X(MaxAnisotropy, 0x8219F194)
#define TB_D3D_TABLE_RENDER(state, address) TB_DECLARE_GUEST(D3DTableSet_##state, address)
#define TB_D3D_TABLE_SAMPLER(state, address) TB_DECLARE_GUEST(D3DTableSetSampler_##state, address)
TB_D3D_RENDER_STATES(TB_D3D_TABLE_RENDER)
TB_D3D_SAMPLER_STATES(TB_D3D_TABLE_SAMPLER)
#undef TB_D3D_TABLE_RENDER
#undef TB_D3D_TABLE_SAMPLER
TB_DECLARE_GUEST(D3DTableSet_Unknown, 0x8219F1C0)
TB_DECLARE_GUEST(D3DTableSetSampler_Unknown, 0x8219F1C4)

namespace tb::d3d {
inline constexpr uint32_t kRenderStateSetters = device_words::kRenderStateSetters;
inline constexpr uint32_t kSamplerStateSetters = device_words::kSamplerStateSetters;
inline constexpr uint32_t kRenderStateSlots = (kSamplerStateSetters - kRenderStateSetters) / 4;
inline constexpr uint32_t kSamplerStateSlots = (kFetchConstants - kSamplerStateSetters) / 4;
enum RenderStateId : uint32_t {
#define TB_D3D_ID(state, address) kRenderState##state##Index,
  TB_D3D_RENDER_STATES(TB_D3D_ID) kRenderStateCount
#undef TB_D3D_ID
};
enum SamplerStateId : uint32_t {
#define TB_D3D_ID(state, address) kSamplerState##state##Index,
  TB_D3D_SAMPLER_STATES(TB_D3D_ID) kSamplerStateCount
#undef TB_D3D_ID
};
// The identifier (byte offset) of a state by its index above.
constexpr uint32_t StateIdentifier(uint32_t index) { return 4 * index; }
// Fills both tables of a new device.
void FillStateSetterTables(uint8_t* base, uint32_t device);
}  // namespace tb::d3d

namespace tb::d3d {
// A compile buffer: +0 its virtual table (at +16 of itself), +4 references,
// +8 data, +12 size.
inline constexpr uint32_t kBufferVtable = 0, kBufferRefs = 4, kBufferData = 8, kBufferSize = 12;
inline constexpr uint32_t kBufferTable = 16, kBufferObjectSize = 16 + 5 * 4;
// The compiled-shader container the stand-in's compiler answers.
inline constexpr uint32_t kContainerHeaderSize = 96;
inline constexpr uint32_t kContainerConstantTable = 36;
inline constexpr uint32_t kContainerShaderInfo = 60;
inline constexpr uint32_t kContainerMicrocodeSize = 16;
// Pixel shader objects hold their container at +40, vertex ones at +872.
inline constexpr uint32_t kPixelShaderContainer = 40;
inline constexpr uint32_t kVertexShaderContainer = 872;
}  // namespace tb::d3d

namespace tb::d3d {
// Called first by every texture bind with the texture's register: the port's
// texture substitutions may put another texture there. None by default.
using TextureBindHook = void (*)(uint8_t* base, uint64_t& texture);
void SetTextureBindHook(TextureBindHook hook);
}  // namespace tb::d3d
