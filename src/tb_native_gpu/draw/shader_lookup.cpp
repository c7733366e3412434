/*
 * Turns a guest shader object into a host shader and remembers the answer by object address,
 * failures included. HostShader gathers the guest bytes, hashes them into a key and looks in the
 * cache folder for a file named after it, which must pass its checks before the device gets it. If
 * none loads, the bytes go to the translation pool and the folder is tried once more. A shader
 * still not found is marked missing, so later draws with that object get null at once.
 */
#include "tb_native_gpu/draw/shader_lookup.h"

#include <fmt/format.h>
#include <spirv-tools/libspirv.h>
#include <xxhash.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/draw/shader_table.h"

namespace tb::native {
namespace {

auto log() { return rex::GetLogger("krnl"); }

// An empty file counts as read and leaves no bytes; false means it could not be opened or the
// stream broke.
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool spirv_validates(std::span<const uint8_t> bytes) {
  // A SPIR-V module is made of 32-bit words and starts with a header of five, so 20 bytes is the
  // least. A size such as 22 would lose its last bytes in the division below.
  if (bytes.size() < 20 || bytes.size() % 4) return false;
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
  spv_diagnostic diagnostic = nullptr;
  spv_const_binary_t binary{reinterpret_cast<const uint32_t*>(bytes.data()), bytes.size() / 4};
  spv_result_t result = spvValidate(context, &binary, &diagnostic);
  // The diagnostic belongs to the caller and is freed here, as the context is below.
  if (diagnostic) {
    log()->warn("TBNATIVE cached shader refused by the SPIR-V validator: {}", diagnostic->error ? diagnostic->error : "");
    spvDiagnosticDestroy(diagnostic);
  }
  spvContextDestroy(context);
  return result == SPV_SUCCESS;
}

// The companion's single unsigned number, if it holds one.
bool read_cbsize(const std::filesystem::path& path, uint32_t* value) {
  std::ifstream in(path);
  unsigned long long n = 0;
  // On failure the value is left alone. Text that is no number fails, and a number too large for
  // 32 bits is held at the largest.
  if (!in || !(in >> n)) return false;
  *value = uint32_t(std::min<unsigned long long>(n, UINT32_MAX));
  return true;
}

// For example, 00AB.vs.final.spv leads to 00AB.vs.cbsize in the same folder. A name without
// "final." gives an empty path, and HostShader then keeps the default size.
std::filesystem::path cbsize_path(const std::filesystem::path& shader_file) {
  std::string name = shader_file.filename().string();
  auto at = name.find("final.");
  if (at == std::string::npos) return {};
  return shader_file.parent_path() / (name.substr(0, at) + "cbsize");
}

}  // namespace

// The result names the cache files, so a change here would leave the existing files unfound.
uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

bool CheckShaderContainer(const uint8_t* base, uint32_t container, uint32_t microcode, std::vector<uint8_t>& out) {
  // Both sizes are read only after these three bytes match, and the output is not touched on a
  // refusal.
  if (rex::Load8(base, container) != 0x10 || rex::Load8(base, container + 1) != 0x2A ||
      rex::Load8(base, container + 2) != 0x11)
    return false;
  uint32_t header = rex::Load32(base, container + 4);
  uint32_t code = rex::Load32(base, container + 8);
  // The limits keep stray memory from asking for a huge copy: header and code together come to at
  // most 131072 bytes.
  if (header < 36 || header > 65536 || code > 65536) return false;
  out.resize(size_t(header) + code);
  rex::ReadBytes(base, container, out.data(), header);
  // With no separate address the code follows the header directly. The output has header then code
  // either way, so the key does not depend on where the code lay.
  rex::ReadBytes(base, microcode ? microcode : container + header, out.data() + header, code);
  return true;
}

bool HasShaderCode(std::span<const uint8_t> blob) {
  if (blob.size() < 8) return false;
  // The header length is in bytes 4 to 7, highest byte first. A 40-byte blob whose header is 40
  // long has nothing after it and counts as empty.
  const size_t header = size_t(blob[4]) << 24 | size_t(blob[5]) << 16 | size_t(blob[6]) << 8 | blob[7];
  for (size_t i = header; i < blob.size(); ++i)
    if (blob[i] != 0) return true;
  return false;
}

bool GatherShaderBlob(const NativeRendererState& s, const uint8_t* base, uint32_t object, uint8_t kind,
                      std::vector<uint8_t>& out) {
  // The bytes kept from the object's creation come first, as guest memory may no longer hold them.
  // Next is the recorded container, and last the header inside the object itself.
  if (auto made = s.shaders->made_from.find(object); made != s.shaders->made_from.end()) {
    out = made->second;
    return true;
  }
  auto it = s.shaders->objects.find(object);
  if (it != s.shaders->objects.end() && CheckShaderContainer(base, it->second, 0, out)) return true;
  // Addresses in the high range are shifted by the guest memory's own mapping.
  uint32_t microcode = rex::Load32(base, object + (kind == 0 ? 24 : 32));
  return CheckShaderContainer(base, object + (kind == 0 ? 40 : 872), microcode, out);
}

std::filesystem::path ShaderChecksumPath(const std::filesystem::path& shader_file) {
  auto path = shader_file;
  path += ".xxh3";
  return path;
}

std::string ShaderChecksumText(std::span<const uint8_t> bytes) {
  return fmt::format("{:016X}", XXH3_64bits(bytes.data(), bytes.size()));
}

bool WriteShaderChecksum(const std::filesystem::path& shader_file, std::span<const uint8_t> bytes) {
  std::ofstream out(ShaderChecksumPath(shader_file), std::ios::binary | std::ios::trunc);
  out << ShaderChecksumText(bytes);
  return bool(out);
}

ShaderFileCheck CheckCachedShader(const std::filesystem::path& shader_file, std::span<const uint8_t> bytes,
                                  bool spirv) {
  std::vector<uint8_t> stored;
  if (!read_file(ShaderChecksumPath(shader_file), stored)) return ShaderFileCheck::kUnverified;
  // Spaces and line ends after the digits are dropped, so a companion written by another tool
  // still matches; the digits themselves must be upper case.
  std::string text(stored.begin(), stored.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text != ShaderChecksumText(bytes)) return ShaderFileCheck::kRefused;
  // The validator runs only on bytes whose checksum matched.
  return !spirv || spirv_validates(bytes) ? ShaderFileCheck::kSound : ShaderFileCheck::kRefused;
}

rex::render::Shader* HostShader(NativeRendererState& s, const uint8_t* base, uint32_t object, uint32_t kind) {
  if (object == 0) return nullptr;
  // The reference stays good while other objects are added, since an unordered_map does not move
  // its elements.
  auto [it, added] = s.shaders->records.try_emplace(object);
  ShaderRecord& record = it->second;
  if (record.shader) return record.shader.get();
  if (record.missing) return nullptr;
  std::vector<uint8_t> blob;
  if (!GatherShaderBlob(s, base, object, uint8_t(kind), blob)) {
    // A fresh record is taken out again, so the next draw tries to gather the object anew instead
    // of finding it missing.
    if (added) s.shaders->records.erase(it);
    return nullptr;
  }
  record.key = Fnv1a64(blob);
  if (!HasShaderCode(blob)) {
    // The console library's compile of a source text answers a container
    // whose code is all zero: drawn, it would leave its outputs undefined.
    record.missing = true;
    log()->info("TBNATIVE shader object {:08X} ({}) holds no code, only a compiled source's place: its draws are left "
                "out",
                object, kind == 1 ? "vs" : "ps");
    return nullptr;
  }
  if (kind == 1) record.blob = blob;
  const uint32_t default_size = kind == 1 ? kVertexShaderConstantBytes : kPixelShaderConstantBytes;
  record.constant_buffer_size = default_size;

  // Each hook may be unset. Without a cache folder no file is tried.
  auto& t = Translation();
  const std::filesystem::path folder = t.cache_folder ? t.cache_folder() : std::filesystem::path();
  const std::string extension = t.output_extension ? t.output_extension() : std::string("final.spv");
  const bool spirv = s.use_vulkan;
  const char* prefix = kind == 1 ? "vs." : "ps.";
  // A file without its checksum is one the translation pool wrote (it keeps
  // none); it is taken only once the pool has reported the key translated,
  // and its checksum is then written. A checksum that does not match, or
  // code that does not validate, has the file removed so it is made anew.
  auto try_load = [&](bool pool_vouched) -> bool {
    if (folder.empty()) return false;
    // The name with the shader kind is tried before the plain one: KEY.vs.final.spv, then
    // KEY.final.spv.
    for (const char* p : {prefix, ""}) {
      auto path = folder / fmt::format("{:016X}.{}{}", record.key, p, extension);
      std::vector<uint8_t> bytes;
      if (!read_file(path, bytes)) continue;
      ShaderFileCheck check = CheckCachedShader(path, bytes, spirv);
      // Passed over but not removed, so the second attempt can still take it.
      if (check == ShaderFileCheck::kUnverified && !pool_vouched) continue;
      if (check == ShaderFileCheck::kUnverified && (!spirv || spirv_validates(bytes))) {
        WriteShaderChecksum(path, bytes);
        check = ShaderFileCheck::kSound;
      }
      if (check != ShaderFileCheck::kSound) {
        log()->warn("TBNATIVE cached shader {} refused: its checksum or code is not sound", path.filename().string());
        std::error_code ec;
        // The error code form does not throw, so a file that cannot be removed does not end the
        // draw.
        std::filesystem::remove(path, ec);
        std::filesystem::remove(ShaderChecksumPath(path), ec);
        continue;
      }
      auto shader = s.device ? s.device->CreateShader(bytes, "main",
                                                      spirv ? rex::render::ShaderFormat::kSpirv
                                                            : rex::render::ShaderFormat::kDxil)
                             : nullptr;
      if (!shader) continue;
      record.constant_buffer_size = default_size;
      uint32_t size = 0;
      if (auto cb = cbsize_path(path); !cb.empty() && read_cbsize(cb, &size))
        record.constant_buffer_size = std::min(default_size, size);
      record.shader = std::move(shader);
      return true;
    }
    return false;
  };
  if (try_load(false)) return record.shader.get();
  if (t.pool_submit) t.pool_submit(record.key, blob);
  // Only the pool's own report of success lets a file without a checksum through.
  if (t.pool_wait_for && t.pool_wait_for(record.key) && try_load(true)) return record.shader.get();

  record.missing = true;
  bool translate = t.translate_enabled && t.translate_enabled();
  // With translation off, the guest bytes are written out under the key, so the shader that was
  // not found can be identified.
  if (!translate && !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder / "missing", ec);
    std::ofstream dump(folder / "missing" / fmt::format("{:016X}.{}.bin", record.key, kind == 1 ? "vs" : "ps"),
                       std::ios::binary | std::ios::trunc);
    dump.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
  }
  log()->warn("TBNATIVE no shader {:016X} ({}) for object {:08X} ({} bytes)", record.key, kind == 1 ? "vs" : "ps",
              object, blob.size());
  return nullptr;
}

}  // namespace tb::native
