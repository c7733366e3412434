// The global-settings file: a header with the counts and offsets of its
// tables, then categories (volume, parent, instance limit) and variables
// (flags, initial value, range), each table with an index of names.
#include "audio_engine/banks.h"
#include "byte_reader.h"

namespace tb::audio {
namespace {

constexpr uint32_t kHeaderSize = 53;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kCategorySize = 15;
constexpr uint32_t kVariableSize = 13;
constexpr uint32_t kNameEntrySize = 6;
constexpr size_t kNameLimit = 256;

ReadResult<GlobalSettingsFile> refuse(std::string why) {
  ReadResult<GlobalSettingsFile> r;
  r.error = std::move(why);
  return r;
}

// The names of a table: an index of (name offset, next) entries, one per
// record; a table without an index has no names.
bool read_name(std::span<const uint8_t> file, bool big, uint32_t index, uint32_t i, std::string& name) {
  if (index == kNone) return true;
  ByteReader r(file, big);
  r.Seek(uint64_t(index) + uint64_t(kNameEntrySize) * i);
  const uint32_t at = r.U32();
  if (!r.ok()) return false;
  name = r.TextAt(at, kNameLimit);
  return r.ok();
}

}  // namespace

ReadResult<GlobalSettingsFile> ReadGlobalSettings(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize) return refuse("shorter than its header");
  GlobalSettingsFile s;
  if (std::memcmp(file.data(), "FSGX", 4) == 0) {
    s.big_endian = true;
  } else if (std::memcmp(file.data(), "XGSF", 4) == 0) {
    s.big_endian = false;
  } else {
    return refuse("no global settings signature");
  }
  ByteReader r(file, s.big_endian);
  r.Seek(4);
  s.version = r.U16();
  r.U16();  // format version
  r.U16();  // checksum
  r.U64();  // last modified
  r.U8();   // platform
  const uint16_t categories = r.U16();
  const uint16_t variables = r.U16();
  r.U16();
  r.U16();
  r.U16();  // curves
  r.U16();  // effect presets
  r.U16();  // effect parameters
  const uint32_t category_offset = r.U32();
  const uint32_t variable_offset = r.U32();
  r.U32();
  const uint32_t category_names = r.U32();
  const uint32_t variable_names = r.U32();
  if (!r.ok()) return refuse("shorter than its header");
  if (categories != 0 && !RegionInside(category_offset, uint64_t(kCategorySize) * categories, file.size()))
    return refuse("categories past the end");
  if (variables != 0 && !RegionInside(variable_offset, uint64_t(kVariableSize) * variables, file.size()))
    return refuse("variables past the end");

  for (uint32_t i = 0; i < categories; ++i) {
    ByteReader c(file, s.big_endian);
    c.Seek(uint64_t(category_offset) + uint64_t(kCategorySize) * i);
    Category cat;
    cat.max_instances = c.U8();
    c.U16();  // fade in
    c.U16();  // fade out
    c.U8();   // instance flags
    cat.parent = c.U16();
    cat.volume = c.U8();
    if (!c.ok() || !read_name(file, s.big_endian, category_names, i, cat.name))
      return refuse("category " + std::to_string(i) + " past the end");
    s.categories.push_back(std::move(cat));
  }
  for (uint32_t i = 0; i < variables; ++i) {
    ByteReader v(file, s.big_endian);
    v.Seek(uint64_t(variable_offset) + uint64_t(kVariableSize) * i);
    Variable var;
    var.flags = v.U8();
    var.initial = v.F32();
    var.minimum = v.F32();
    var.maximum = v.F32();
    if (!v.ok() || !read_name(file, s.big_endian, variable_names, i, var.name))
      return refuse("variable " + std::to_string(i) + " past the end");
    s.variables.push_back(std::move(var));
  }
  ReadResult<GlobalSettingsFile> out;
  out.value = std::move(s);
  return out;
}

}  // namespace tb::audio
