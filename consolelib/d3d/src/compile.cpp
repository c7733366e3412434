// The shader compiler of the console's D3DX library: it keeps the HLSL text
// for the shader translation and answers a compiled-shader container whose
// microcode is a placeholder, in the buffer objects the game releases
// through their virtual tables.
#include <cctype>
#include <string>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

// The COM result E_NOINTERFACE, the single answer QueryInterface gives below.
constexpr uint32_t kNoInterface = 0x80004002u;
constexpr size_t kNameLimit = 256;

// Reads up to a zero byte or `limit` characters, whichever comes first, so a longer name is cut
// without an error. Address 0 gives an empty string, which the compile entry then turns into an
// unknown-profile or missing-entry-point failure.
std::string guest_string(const uint8_t* base, uint32_t address, size_t limit) {
  std::string text;
  if (address == 0) return text;
  for (uint32_t a = address; text.size() < limit; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

bool is_identifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The entry point as a function: its name as a whole word followed by "(".
bool defines_function(const std::string& text, const std::string& name) {
  // A rejected hit moves the search on by one character, because the name can first turn up inside
  // a longer word. For "main", "domain(" fails on the character before and "mainVS(" on the one
  // after, while "main (" passes.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    if (at > 0 && is_identifier(text[at - 1])) continue;
    size_t after = at + name.size();
    if (after < text.size() && is_identifier(text[after])) continue;
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (after < text.size() && text[after] == '(') return true;
  }
  return false;
}

// A buffer object holding `size` bytes; its data address, or 0.
uint32_t create_buffer(uint8_t* base, uint32_t size, uint32_t& data) {
  // Both allocations succeed or neither is kept: if the data block fails, the object is freed
  // again, and `data` is 0 as well as the result.
  const uint32_t object = AllocateGuest(base, kBufferObjectSize);
  data = object ? AllocateGuest(base, size) : 0;
  if (data == 0) {
    if (object) FreeGuest(base, object);
    return 0;
  }
  // The method table lies inside the object itself, so it needs no allocation of its own and goes
  // away with the object.
  Store32(base, object + kBufferVtable, object + kBufferTable);
  // This first reference belongs to the receiver; one Release without an AddRef frees the buffer.
  Store32(base, object + kBufferRefs, 1);
  Store32(base, object + kBufferData, data);
  Store32(base, object + kBufferSize, size);
  // The order is the interface's slot order, since callers pick a method by its offset:
  // GetBufferPointer is entry 3, at byte 12 of the table. Reordering would send calls to the wrong
  // method.
  const uint32_t methods[5] = {tb::slots::D3DXBuffer_QueryInterface.guest_address(),
                               tb::slots::D3DXBuffer_AddRef.guest_address(),
                               tb::slots::D3DXBuffer_Release.guest_address(),
                               tb::slots::D3DXBuffer_GetBufferPointer.guest_address(),
                               tb::slots::D3DXBuffer_GetBufferSize.guest_address()};
  for (unsigned i = 0; i < 5; ++i) Store32(base, object + kBufferTable + 4 * i, methods[i]);
  return object;
}

// The caller must provide room for the header and the microcode at `at`; nothing is checked here.
void write_container(uint8_t* base, uint32_t at, bool vertex) {
  const uint8_t tag[4] = {0x10, 0x2A, 0x11, static_cast<uint8_t>(vertex ? 1 : 0)};
  rex::WriteBytes(base, at, tag, 4);
  Store32(base, at + 4, kContainerHeaderSize);
  Store32(base, at + 8, kContainerMicrocodeSize);
  // An offset from the container's start, not a guest address: the last store below adds it to
  // `at` to reach the table.
  Store32(base, at + 16, kContainerConstantTable);
  Store32(base, at + 24, kContainerShaderInfo);
  // An empty constant table: no entries, the entry array right after it.
  Store32(base, at + kContainerConstantTable + 20, 20);
}

// The result is kFail whether or not the message can be delivered. With no errors word, or no
// memory for the buffer, the text reaches the log only. A delivered buffer is the game's to
// release.
uint32_t fail(uint8_t* base, uint32_t errors_word, const std::string& message) {
  rex::GetLogger("gpu")->error("Shader compile failed: {}", message);
  if (errors_word == 0) return kFail;
  uint32_t data = 0;
  const uint32_t buffer = create_buffer(base, static_cast<uint32_t>(message.size() + 1), data);
  if (buffer != 0) {
    rex::WriteBytes(base, data, message.data(), message.size());
    Store32(base, errors_word, buffer);
  }
  return kFail;
}

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(D3DXCompileShader) {
  LogCall("D3DXCompileShader", ctx);
  const uint32_t source = ctx.r3.u32, length = ctx.r4.u32, entry = ctx.r7.u32,
                 profile_address = ctx.r8.u32, code_word = ctx.r10.u32;
  // The first eight arguments fill r3 to r10, so the ninth and tenth come from the stack.
  const uint32_t errors_word = StackArgument(base, ctx, 9);
  const uint32_t constants_word = StackArgument(base, ctx, 10);
  // Cleared before the first check, so a failure leaves no stale pointer behind; doing it later
  // would wipe the message buffer that fail() stores. The constants word stays 0 even on success.
  for (uint32_t word : {code_word, errors_word, constants_word})
    if (word != 0) Store32(base, word, 0);
  if (code_word == 0) {
    ctx.r3.u64 = fail(base, errors_word, "no word was given for the compiled shader");
    return;
  }
  if (source == 0 || length == 0) {
    ctx.r3.u64 = fail(base, errors_word, "the shader source is empty");
    return;
  }
  // The length argument sets the size, so the source needs no terminating zero. The host copy also
  // keeps the text independent of the game's memory.
  std::string text(length, '\0');
  rex::ReadBytes(base, source, text.data(), length);
  const std::string name = guest_string(base, entry, kNameLimit);
  const std::string profile = guest_string(base, profile_address, kNameLimit);
  // Only the prefix decides: "vs_3_0" and "xvs_3_0" are both vertex profiles, and the version
  // behind it is not examined.
  const bool vertex = profile.starts_with("vs_") || profile.starts_with("xvs_");
  const bool pixel = profile.starts_with("ps_") || profile.starts_with("xps_");
  if (!vertex && !pixel) {
    ctx.r3.u64 = fail(base, errors_word, "unknown profile '" + profile + "'");
    return;
  }
  // The empty name must be caught first, as an empty search string matches at every position of
  // the text.
  if (name.empty() || !defines_function(text, name)) {
    ctx.r3.u64 = fail(base, errors_word, "entry point '" + name + "' not found");
    return;
  }
  uint32_t data = 0;
  const uint32_t buffer =
      create_buffer(base, kContainerHeaderSize + kContainerMicrocodeSize, data);
  if (buffer == 0) {
    ctx.r3.u64 = fail(base, errors_word, "out of guest memory");
    return;
  }
  write_container(base, data, vertex);
  // The key is the data address, the same one GetBufferPointer hands out, not the address of the
  // buffer object. `text` is moved from and must not be used after this.
  RememberSource(data, std::move(text));
  // Stored last, so the game's word stays 0 until the container is filled and its source
  // remembered.
  Store32(base, code_word, buffer);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(D3DXBuffer_QueryInterface) {
  LogCall("D3DXBuffer_QueryInterface", ctx);
  if (ctx.r5.u32) Store32(base, ctx.r5.u32, 0);
  ctx.r3.u64 = kNoInterface;
}

TB_GUEST_FUNCTION(D3DXBuffer_AddRef) {
  LogCall("D3DXBuffer_AddRef", ctx);
  const uint32_t refs = Load32(base, ctx.r3.u32 + kBufferRefs) + 1;
  Store32(base, ctx.r3.u32 + kBufferRefs, refs);
  ctx.r3.u64 = refs;
}

TB_GUEST_FUNCTION(D3DXBuffer_Release) {
  LogCall("D3DXBuffer_Release", ctx);
  const uint32_t buffer = ctx.r3.u32;
  uint32_t refs = Load32(base, buffer + kBufferRefs);
  // A surplus Release is logged and answered with 0; decrementing here would wrap the count to
  // 0xFFFFFFFF.
  if (refs == 0) {
    rex::GetLogger("gpu")->error("Release of compile buffer {:#010x} that has no references", buffer);
    ctx.r3.u64 = 0;
    return;
  }
  Store32(base, buffer + kBufferRefs, --refs);
  if (refs == 0) {
    // The data address is read out of the object, so the data has to be freed before the object
    // is.
    FreeGuest(base, Load32(base, buffer + kBufferData));
    FreeGuest(base, buffer);
  }
  ctx.r3.u64 = refs;
}

TB_GUEST_FUNCTION(D3DXBuffer_GetBufferPointer) {
  LogCall("D3DXBuffer_GetBufferPointer", ctx);
  // r3 carries the object in and the result out. No reference is added, so the pointer holds only
  // until the last Release.
  ctx.r3.u64 = Load32(base, ctx.r3.u32 + kBufferData);
}

TB_GUEST_FUNCTION(D3DXBuffer_GetBufferSize) {
  LogCall("D3DXBuffer_GetBufferSize", ctx);
  ctx.r3.u64 = Load32(base, ctx.r3.u32 + kBufferSize);
}
