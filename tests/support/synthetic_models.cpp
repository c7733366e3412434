#include "support/synthetic_models.h"

#include <cstdio>
#include <cstring>

#include "ai_commands/ai_commands.h"
#include "consolelib/crt.h"
#include "game_items/items.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "net_transport/net_messages.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "rex/memory.h"
#include "scene/query_internal.h"
#include "scene/scene_records.h"
#include "stage_objects/setup_records.h"
#include "support/font_package.h"
#include "support/in_game_menu_values.h"
#include "support/model_image.h"
#include "support/model_shaders.h"
#include "support/package_writer.h"
#include "support/scene_tree.h"
#include "support/synthetic_stage.h"
#include "tb_pch.h"

namespace tb::test {
namespace {

// The same data built at two addresses: a word that moves with the address
// is a pointer. Packages hold pointers as offsets into their symbol.
constexpr uint32_t kBuildA = 0x40000000, kBuildB = 0x50000000;

struct Relocatable {
  std::vector<uint8_t> bytes;     // pointers as offsets
  std::vector<uint32_t> pointers;  // where they lie
};

Relocatable relocatable(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Relocatable r{a, {}};
  const auto word = [](const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
  };
  const auto size = static_cast<uint32_t>(a.size());
  for (uint32_t at = 0; at + 4 <= size && at + 4 <= b.size(); at += 4) {
    const uint32_t wa = word(a, at), wb = word(b, at);
    if (wb - wa != kBuildB - kBuildA || wa < kBuildA || wa - kBuildA >= size) continue;
    PutU32(r.bytes, at, wa - kBuildA);
    r.pointers.push_back(at);
  }
  return r;
}

// The main section's layout.
constexpr uint32_t kMainSize = 0x600;
constexpr uint32_t kTextureTable = 0x100, kSets = 0x140, kSpareSet = 0x160, kMaterialTable = 0x180;
constexpr uint32_t kStreamTable = 0x190, kIndexTable = 0x194, kGroupSelection = 0x198, kBones = 0x200;
constexpr uint32_t kStreamObject = 0x280, kIndexObject = 0x2C0, kDeviceList = 0x300;
constexpr uint32_t kVertexEntry = 0x340, kVertexUsage = 0x34C, kVertexHeaderWord = 0x350, kVertexHeader = 0x360;
constexpr uint32_t kIndexEntry = 0x390, kIndexHeader = 0x3A0, kVertexData = 0x400, kIndexData = 0x4C0;
// The device object list's shader and declaration slots (the words of the
// draw list that receive the objects) and their data, three words each: the
// declaration's, the vertex shader's, the pixel shader's.
constexpr uint32_t kShaderSlots = 0x520, kShaderData = 0x530;
constexpr uint32_t kVertexStride = kModelVertexStride;  // position, then texel coordinates
constexpr uint32_t kIndexFormat = 0x19;
constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kSetBytes = 2;

// The draw list and what it names, placed after the model record's tables:
// the list's record, the stream choice, its commands, the declaration's
// elements and the two shader objects, each with a copy of its blob where
// the console's objects keep it. Offsets from the data's start.
constexpr uint32_t kListRecord = 0, kStreamChoice = 0x28, kListCommands = 0x40, kListElements = 0xA0;
constexpr uint32_t kPixelShaderObject = 0xC0;
constexpr uint32_t kShaderObjectType = 7;
constexpr uint32_t kPixelMicrocodeWord = 24, kVertexMicrocodeWord = 32;
constexpr uint32_t kPixelContainer = 40, kVertexContainer = 872;
// Draw-list commands: a pass filter, declaration and vertex shader, streams
// from stream objects, a texture from the texture table, the pixel shader,
// an index object's draw when a part is shown, the end.
constexpr uint8_t kOpPasses = 26, kOpVertexShader = 9, kOpStreamObjects = 54, kOpTableTexture = 53,
                  kOpPixelShader = 2, kOpDrawShownPart = 57, kOpListEnd = 29;
// The opaque passes (first and second set); the translucent ones draw nothing.
constexpr uint32_t kOpaquePasses = 0x4003;

struct DrawData {
  std::vector<uint8_t> bytes;
  // Addresses (from the data's given place) the device object list names.
  uint32_t declaration_slot = 0, vertex_slot = 0, pixel_slot = 0;
  uint32_t elements = 0, vertex_microcode = 0, pixel_microcode = 0;
};

uint32_t align16(size_t n) { return static_cast<uint32_t>((n + 15) & ~size_t{15}); }

// A shader object at `at` of the data: the header the console's library
// fills, the microcode's address, the blob; returns the microcode's address.
uint32_t put_shader_object(std::vector<uint8_t>& b, uint32_t at, uint32_t address, uint32_t microcode_word,
                           uint32_t container, const std::vector<uint8_t>& blob) {
  PutU32(b, at, kShaderObjectType);
  PutU32(b, at + 4, 1);
  const uint32_t header = uint32_t(blob[4]) << 24 | uint32_t(blob[5]) << 16 | uint32_t(blob[6]) << 8 | blob[7];
  const uint32_t microcode = address + at + container + header;
  PutU32(b, at + microcode_word, microcode);
  for (size_t i = 0; i < blob.size(); ++i) PutU8(b, at + container + static_cast<uint32_t>(i), blob[i]);
  return microcode;
}

DrawData draw_data(uint32_t address) {
  DrawData d;
  std::vector<uint8_t>& b = d.bytes;
  const auto pixel = ModelPixelShaderBlob(), vertex = ModelVertexShaderBlob();
  const uint32_t vertex_object = align16(kPixelShaderObject + kPixelContainer + pixel.size());
  b.assign(align16(vertex_object + kVertexContainer + vertex.size()), 0);
  d.pixel_microcode =
      put_shader_object(b, kPixelShaderObject, address, kPixelMicrocodeWord, kPixelContainer, pixel);
  d.vertex_microcode = put_shader_object(b, vertex_object, address, kVertexMicrocodeWord, kVertexContainer, vertex);
  const auto elements = ModelVertexDeclaration();
  for (size_t i = 0; i < elements.size(); ++i) PutU8(b, kListElements + static_cast<uint32_t>(i), elements[i]);
  d.elements = address + kListElements;

  DrawListImage list(address + kListCommands);
  list.AddWords(kOpPasses, {kOpaquePasses});
  const uint32_t shader = list.AddWords(kOpVertexShader, {0, address + vertex_object});
  list.AddWords(kOpStreamObjects, {address + kStreamChoice, 1u << 16});
  list.AddWords(kOpTableTexture, {0, 0, 0});
  const uint32_t pixel_command = list.AddWords(kOpPixelShader, {address + kPixelShaderObject});
  list.AddWords(kOpDrawShownPart, {0, 0, 0, 0});
  list.Add(kOpListEnd);
  const auto commands = list.Bytes();
  if (kListCommands + commands.size() > kListElements) return {};
  for (size_t i = 0; i < commands.size(); ++i) PutU8(b, kListCommands + static_cast<uint32_t>(i), commands[i]);
  PutU32(b, kListRecord, address + kListCommands);
  d.declaration_slot = list.CommandAddress(shader) + 4;
  d.vertex_slot = list.CommandAddress(shader) + 8;
  d.pixel_slot = list.CommandAddress(pixel_command) + 4;
  return d;
}

// The box's corners (bit k of the index picks low or high on axis k) and
// its twelve triangles, two per face.
std::array<float, 3> corner(const ModelMeshSpec& s, uint32_t i) {
  return {(i & 1) ? s.high[0] : s.low[0], (i & 2) ? s.high[1] : s.low[1], (i & 4) ? s.high[2] : s.low[2]};
}
constexpr uint16_t kBoxTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                           {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

// The image names a model's sections by its memory entries' names: the
// main section is the default memory's.
ImageSection main_section(const ModelMeshSpec& spec, const std::string& name, const DrawData& draw) {
  ImageSection main{name, kMainSize, 128};
  main.bytes.assign(kMainSize, 0);
  main.Pointer(0, kTextureTable);
  for (uint32_t s = 0; s < 4; ++s) main.Pointer(8 + 4 * s, kSets + 8 * s);
  main.Pointer(24, kSpareSet);
  main.Pointer(36, kBones);
  main.Pointer(40, kMaterialTable);
  main.Pointer(48, kStreamTable);
  main.Pointer(52, kIndexTable);
  main.Pointer(60, kGroupSelection);
  // Two bones: the root and the box's centre.
  for (uint32_t b = 0; b < 2; ++b)
    for (uint32_t i = 0; i < 4; ++i) PutF32(main.bytes, kBones + 64 * b + 20 * i, 1.0f);
  for (uint32_t k = 0; k < 3; ++k) PutF32(main.bytes, kBones + 64 + 48 + 4 * k, (spec.low[k] + spec.high[k]) / 2);
  // The device objects: one declaration, one vertex and one pixel shader,
  // one vertex buffer and one index buffer.
  const uint32_t slots[3] = {draw.declaration_slot, draw.vertex_slot, draw.pixel_slot};
  const uint32_t data[3] = {draw.elements, draw.vertex_microcode, draw.pixel_microcode};
  for (uint32_t k = 0; k < 3; ++k) {
    PutU32(main.bytes, kShaderSlots + 4 * k, slots[k]);
    PutU32(main.bytes, kShaderData + 4 * k, data[k]);
  }
  const uint32_t kinds[3] = {24, 12, 0};  // declarations, vertex shaders, pixel shaders
  for (uint32_t k = 0; k < 3; ++k) {
    main.Pointer(kDeviceList + kinds[k], kShaderSlots + 4 * k);
    main.Pointer(kDeviceList + kinds[k] + 4, kShaderData + 4 * k);
    PutU32(main.bytes, kDeviceList + kinds[k] + 8, 1);
  }
  main.Pointer(kDeviceList + 36, kVertexEntry);
  main.Pointer(kDeviceList + 40, kVertexUsage);
  PutU32(main.bytes, kDeviceList + 44, 1);
  main.Pointer(kDeviceList + 48, kIndexEntry);
  PutU32(main.bytes, kDeviceList + 52, 1);
  main.Pointer(kVertexEntry, kVertexHeaderWord);
  main.Pointer(kVertexHeaderWord, kVertexHeader);
  main.Pointer(kVertexEntry + 4, kVertexData);
  PutU32(main.bytes, kVertexEntry + 8, kModelMeshVertices * kVertexStride);
  PutU8(main.bytes, kVertexUsage, 1);
  main.Pointer(kIndexEntry, kIndexHeader);
  main.Pointer(kIndexEntry + 4, kIndexData);
  PutU32(main.bytes, kIndexEntry + 8, 2 * kModelMeshIndices);
  PutU32(main.bytes, kIndexEntry + 12, kIndexFormat);
  main.Pointer(kStreamTable, kStreamObject);
  main.Pointer(kIndexTable, kIndexObject);
  main.Pointer(kStreamObject + 32, kVertexHeader);
  PutU32(main.bytes, kStreamObject + 44, kVertexStride);
  main.Pointer(kIndexObject + 32, kIndexHeader);
  PutU32(main.bytes, kIndexObject + 40, kModelMeshIndices);
  PutU32(main.bytes, kIndexObject + 48, kTriangleList);
  for (uint32_t v = 0; v < kModelMeshVertices; ++v) {
    const auto p = corner(spec, v);
    for (uint32_t k = 0; k < 3; ++k) PutF32(main.bytes, kVertexData + kVertexStride * v + 4 * k, p[k]);
    PutF32(main.bytes, kVertexData + kVertexStride * v + 12, (v & 1) ? 1.0f : 0.0f);
    PutF32(main.bytes, kVertexData + kVertexStride * v + 16, (v & 2) ? 1.0f : 0.0f);
  }
  for (uint32_t t = 0; t < 12; ++t)
    for (uint32_t k = 0; k < 3; ++k) PutU16(main.bytes, kIndexData + 6 * t + 2 * k, kBoxTriangles[t][k]);
  return main;
}

// The model record at `address`; `texture_word` gets the offset of its one
// texture word, which holds the texture record's offset in its own symbol
// (0) for the package's fix-up to turn into the record's address.
std::vector<uint8_t> model_image(const ModelMeshSpec& spec, const std::string& section, uint32_t address,
                                 uint32_t& texture_word) {
  // The part table holds its own records' address, known once the first
  // pass has placed it.
  uint32_t parts_at = 0, draw_at = 0;
  for (int pass = 0;; ++pass) {
    ModelImage image(address);
    const DrawData draw = draw_data(draw_at);
    image.AddSection(main_section(spec, section, draw));
    const uint32_t words = image.AddData(Words({0}));
    std::vector<uint8_t> name(spec.part_name.begin(), spec.part_name.end());
    name.push_back(0);
    const uint32_t name_at = spec.part_name.empty() ? 0 : image.AddData(name);
    // Two parts: the box (bit 0) and its outline (bit 1, hidden at first).
    std::vector<uint8_t> parts(8 + kModelMeshParts * scene::kPartRecordSize, 0);
    PutU32(parts, 0, kModelMeshParts);
    PutU32(parts, 4, parts_at == 0 ? 0 : parts_at + 8);
    for (uint32_t i = 0; i < kModelMeshParts; ++i) PutU32(parts, 8 + scene::kPartRecordSize * i + scene::kPartBit, i);
    PutU8(parts, 8 + scene::kPartRecordSize + scene::kPartStartsHidden, 1);
    if (name_at != 0) {
      PutU32(parts, 8 + scene::kPartName, name_at);
      PutU8(parts, 8 + scene::kPartStartsHidden, 1);
    }
    const uint32_t at = image.AddData(parts);
    // The device-reset handler restores the objects of the list the record
    // names; the loaded block's own were made at load, so it names an empty one.
    const uint32_t no_objects = image.AddData(std::vector<uint8_t>(sizeof(scene::DeviceObjectList), 0));
    const uint32_t list = image.AddData(draw.bytes);
    if (pass == 0) {
      parts_at = at;
      draw_at = list;
      continue;
    }
    image.SetHeader(scene::kResourceTextureCount, 1);
    image.SetHeader(scene::kResourceTextureWords, words);
    image.SetHeader(scene::kResourcePartTable, at);
    image.SetHeader(scene::kResourcePartSetBytes, kSetBytes);
    image.SetHeader(scene::kResourceSpareSetBytes, 1);
    image.SetHeader(scene::kResourceDeviceObjects, kDeviceList);
    image.SetHeader(scene::kHeaderDeviceObjects, no_objects);
    image.SetHeader(scene::kHeaderDrawList, list + kListRecord);
    image.SetHeader(scene::kHeaderWvpRegister, 0);
    texture_word = words - address;
    return image.Bytes();
  }
}

void put_text(std::vector<uint8_t>& b, uint32_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) PutU8(b, at + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
  PutU8(b, at + static_cast<uint32_t>(text.size()), 0);
}

PackageSpec package_spec(const ModelPackageNames& names) {
  PackageSpec spec;
  spec.magic = names.magic;
  spec.signature = names.signature;
  return spec;
}

// Symbols of the mesh package.
constexpr uint32_t kModelSymbol = 1, kTextureSymbol = 2, kTexelSymbol = 3, kAbsentSymbol = 9;
constexpr uint32_t kTextureRecordBytes = 64, kTextureHeaderBytes = 64;

// A texture record of one linear 2D level, with room for the header its
// type's handler makes; its texels are the next symbol's.
std::vector<uint8_t> texture_record(const ModelPackageNames& names, uint16_t width, uint16_t height) {
  std::vector<uint8_t> record(kTextureRecordBytes + kTextureHeaderBytes, 0);
  put_text(record, 0, names.texture_type);
  PutU32(record, 24, kFontTextureFormat);
  PutU32(record, scene::kTextureKind, 0);  // one 2D texture
  PutU16(record, 36, width);
  PutU16(record, 38, height);
  PutU8(record, 48, 1);  // one level
  PutU32(record, scene::kTextureObject, kTextureRecordBytes);
  return record;
}

}  // namespace

std::vector<uint8_t> TexturePackage(const ModelPackageNames& names, uint16_t width, uint16_t height,
                                    const std::vector<uint32_t>& rgba) {
  if (width == 0 || width % 64 != 0 || rgba.size() != size_t{width} * height) return {};
  constexpr uint32_t kRecordSymbol = 1, kTexels = 2;
  const std::vector<uint8_t> record = texture_record(names, width, height);
  std::vector<uint8_t> texels(4 * rgba.size());
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(rgba[i / 4] >> (24 - 8 * (i % 4)));
  PackageSpec p = package_spec(names);
  p.sections = {{names.main_allocator, 4, record}, {names.physical_allocator, 12, texels}};
  p.symbols = {{kRecordSymbol, 1, 0, static_cast<uint32_t>(record.size())},
               {kTexels, 2, 0, static_cast<uint32_t>(texels.size())}};
  p.fixups[0] = {{kRecordSymbol, kRecordSymbol, {scene::kTextureObject}}, {kRecordSymbol, kTexels, {40}}};
  return BuildPackage(p).bytes;
}

std::vector<uint8_t> ModelMeshPackage(const ModelPackageNames& names, const ModelMeshSpec& spec) {
  uint32_t texture_word = 0;
  const auto a = model_image(spec, names.main_allocator, kBuildA, texture_word);
  const auto b = model_image(spec, names.main_allocator, kBuildB, texture_word);
  Relocatable model = relocatable(a, b);
  // The entry's type, then the record's own type name.
  put_text(model.bytes, 0, names.mesh_type);
  put_text(model.bytes, scene::kHeaderTypeName, kModelRecordTypeName);

  const std::vector<uint8_t> record = texture_record(names, kModelTextureSize, kModelTextureSize);
  std::vector<uint8_t> texels(size_t{4} * kModelTextureSize * kModelTextureSize);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(spec.colour >> (24 - 8 * (i % 4)));

  const uint32_t model_size = align16(model.bytes.size());
  std::vector<uint8_t> section = model.bytes;
  section.resize(model_size, 0);
  section.insert(section.end(), record.begin(), record.end());
  PackageSpec p = package_spec(names);
  p.sections = {{names.main_allocator, 4, std::move(section)}, {names.physical_allocator, 12, texels}};
  p.symbols = {{kModelSymbol, 1, 0, model_size},
               {kTextureSymbol, 1, model_size, static_cast<uint32_t>(record.size())},
               {kTexelSymbol, 2, 0, static_cast<uint32_t>(texels.size())}};
  p.fixups[0] = {{kModelSymbol, kModelSymbol, model.pointers},
                 {kTextureSymbol, kTextureSymbol, {scene::kTextureObject}},
                 {kTextureSymbol, kTexelSymbol, {40}}};
  using Texture = ModelMeshSpec::Texture;
  if (spec.texture != Texture::kUnlinked)
    p.fixups[0].push_back(
        {kModelSymbol, spec.texture == Texture::kAbsentSymbol ? kAbsentSymbol : kTextureSymbol, {texture_word}});
  return BuildPackage(p).bytes;
}

std::vector<uint8_t> ModelTreePackage(const ModelPackageNames& names, const ModelMeshSpec& spec) {
  rex::GuestMemory memory;
  if (!memory.Reserve()) return {};
  TreeSection box;
  for (uint32_t v = 0; v < kModelMeshVertices; ++v) {
    const auto p = corner(spec, v);
    box.positions.push_back({static_cast<int16_t>(p[0]), static_cast<int16_t>(p[1]), static_cast<int16_t>(p[2])});
  }
  for (const auto& t : kBoxTriangles) box.triangles.push_back({t[0], t[1], t[2]});
  uint32_t record = 0, end = 0;
  std::vector<uint8_t> built[2];
  for (int k = 0; k < 2; ++k) {
    const uint32_t at = k == 0 ? kBuildA : kBuildB;
    SceneTreeBuilder tree(memory.base(), at);
    const uint32_t root = tree.AttachTable();
    const uint32_t place = tree.Transform(root);
    // Part 0's attach node: a body's part matrix puts the box in place for
    // its shot; the objects' trees keep it at the identity.
    const uint32_t mesh = tree.Mesh(tree.Attach(place), {box});
    const uint32_t finished = tree.Finish();
    // The section's k-d tree: one leaf listing every triangle, after the
    // record, so its words move with the build address like the rest.
    const uint32_t leaf = tree.end(), list = leaf + 8;
    rex::Store16(memory.base(), leaf, 1);
    rex::Store16(memory.base(), leaf + 2, static_cast<uint16_t>(std::size(kBoxTriangles)));
    rex::Store32(memory.base(), leaf + 4, list);
    for (uint16_t t = 0; t < std::size(kBoxTriangles); ++t) rex::Store16(memory.base(), list + 2u * t, t);
    rex::Store32(memory.base(), tree.Section(mesh, 0) + 20, leaf);
    record = finished - at;
    end = list + 2 * static_cast<uint32_t>(std::size(kBoxTriangles)) - at;
    built[k].assign(memory.base() + at, memory.base() + at + end);
  }
  Relocatable tree = relocatable(built[0], built[1]);
  put_text(tree.bytes, record, names.tree_type);
  // The record is the entry the lookup keeps; the nodes around it are the
  // second symbol, which starts with a node and so has no type.
  PackageSpec p = package_spec(names);
  p.sections = {{names.main_allocator, 4, tree.bytes}};
  p.symbols = {{1, 1, record, static_cast<uint32_t>(sizeof(scene::SceneTreeRecord))}, {2, 1, 0, end}};
  p.fixups[0] = {{2, 2, tree.pointers}};
  return BuildPackage(p).bytes;
}

namespace {

// The character-model formats (mesh, tree, second mesh, second tree) with
// the prefix and the name; the stage objects' with the stage number.
constexpr uint32_t kModelFormats[4] = {0x82006EB0, 0x82006E7C, 0x82006E50, 0x82006E20};
constexpr const char* kModelFormatTexts[4] = {"game:\\%s%s.pkg", "game:\\%s%s_tree.pkg", "game:\\%s%s_far.pkg",
                                              "game:\\%s%s_far_tree.pkg"};
constexpr uint32_t kStageObjectFormats[5] = {0x82006AB4, 0x82006A70, 0x82006A38, 0x82006A08, 0x820069C8};
constexpr const char* kStageObjectTexts[5] = {"game:\\stage%02d_rooms.pkg", "game:\\stage%02d_rooms_tree.pkg",
                                              "game:\\stage%02d_plain.pkg", "game:\\stage%02d_extra.pkg",
                                              "game:\\stage%02d_plain_tree.pkg"};
// Whether a stage object is a tree (a model instance) or a mesh.
constexpr bool kStageObjectTrees[5] = {false, true, false, false, true};
// The loader's prefixes: bodies, heads, the asset table's models.
constexpr uint32_t kBodyPrefix = 0x82003680, kHeadPrefix = 0x82003BD0, kAssetPrefix = 0x82003FF8;
constexpr const char* kBodyPrefixText = "c_";
constexpr const char* kHeadPrefixText = "h_";
constexpr const char* kAssetPrefixText = "o_";
// The held items' name prefix (the image's text at 0x8200367C), empty in the
// synthetic image.
constexpr const char* kItemPrefixText = "";
// The held weapon's box (x, y, z half sizes), long along the way it points,
// and its dark steel.
constexpr float kWeaponHalf[3] = {1.5f, 2.0f, 8.0f};
constexpr uint32_t kWeaponColour = 0x506070FF;

// The asset table's rows beyond the door (1) and the pickup (2): the props
// the AI's stage start loads, the front end's menu model and the models the
// front end's start loads for its first screens (277 and the title's 319),
// which stand still: a model record made outside a stage's set-up keeps no
// more than 20 state words, and a moving root takes 24.
constexpr struct {
  int32_t number;
  const char* name;
  bool still = false;
} kPropAssets[] = {{186, "prop186"}, {196, "prop196"}, {199, "prop199"},      {200, "prop200"},
                   {201, "prop201"}, {202, "prop202"}, {203, "prop203"},      {209, "prop209"},
                   {278, "menu"},    {277, "prop277", true}, {319, "prop319", true}};
// A root joint in place of the moving root: its state takes no words.
constexpr uint8_t kStillRootKind = 2;
constexpr float kPropHalf = 8.0f;
// The menu model the front end's screens lie on: a light panel, thin and
// wide enough to fill the menu camera's view, under the menus' dark texts.
constexpr int32_t kMenuAsset = 278;
constexpr float kMenuPanelHalfWidth = 60.0f, kMenuPanelHalfHeight = 40.0f, kMenuPanelHalfDepth = 1.0f;
constexpr uint32_t kMenuPanelColour = 0xE8E0C8FF;
// The panel is the model's part of this name, shown by the switch at entry 7
// of the model's node table, the entry the main menu turns on, at entry 3,
// the page the mission screens (the difficulty, the briefing, the status
// and the debrief), the options and the statistics turn on for their black
// texts (the stage grid's white names lie on the dark backdrop), at entry
// 5, the set-up screens' with the player cards (the set-up hub, the network
// match set-up and the lobby), and at entry 42, the controls screen's.
constexpr const char* kMenuPanelPart = "page";
constexpr uint32_t kMenuPanelSwitchEntry = 7, kMenuPageSwitchEntry = 3, kSetupPageSwitchEntry = 5,
                   kControlsPageSwitchEntry = 42;
constexpr uint8_t kSwitchKind = 18;

// The scale every part matrix of a model takes, times its header's own
// (ComputeModelNodeMatrices).
constexpr uint32_t kImageNodeScale = 0x8242029C;

// The guard's body is as wide as it is tall but thin front to back, so
// that lying on its face it stands lower than upright.
constexpr float kGuardHalfDepth = 10.0f;

// Box colours, one per model in order.
constexpr uint32_t kColours[] = {0xC08040FF, 0x40C040FF, 0x4060C0FF, 0xC0C0C0FF};

}  // namespace

std::vector<SyntheticModelName> SyntheticModels() {
  std::vector<SyntheticModelName> models = {
      // The door's mesh is its set-up box, which its matrix stands in the portal.
      {kAssetPrefixText, "door", kSyntheticDoorHalf[0], kSyntheticDoorHalf[2], kSyntheticDoorHalf[1]},
      {kAssetPrefixText, "pickup", 10.0f}, {kBodyPrefixText, "guard", 30.0f, kGuardHalfDepth}};
  for (const auto& prop : kPropAssets) {
    if (prop.number == kMenuAsset)
      models.push_back({kAssetPrefixText, prop.name, kMenuPanelHalfWidth, kMenuPanelHalfDepth, kMenuPanelHalfHeight,
                        kMenuPanelColour, kMenuPanelPart});
    else
      models.push_back({kAssetPrefixText, prop.name, kPropHalf});
  }
  // The in-game menu's view model: the menu item's own name takes the
  // bodies' prefix.
  models.push_back({kBodyPrefixText, kInGameMenuModelName, kPropHalf});
  models.push_back({kItemPrefixText, kHeldWeaponModelName, kWeaponHalf[0], kWeaponHalf[2], kWeaponHalf[1],
                    kWeaponColour});
  return models;
}

std::string ModelFileName(int format, const std::string& prefix, const std::string& name) {
  char text[200];
  std::snprintf(text, sizeof text, kModelFormatTexts[format], prefix.c_str(), name.c_str());
  std::string s = text;
  return s.substr(s.find('\\') + 1);
}

std::string StageObjectFileName(int object, int stage) {
  char text[200];
  std::snprintf(text, sizeof text, kStageObjectTexts[object], stage);
  std::string s = text;
  return s.substr(s.find('\\') + 1);
}

std::vector<ModelFile> SyntheticModelFiles(const ModelPackageNames& names, int stage) {
  std::vector<ModelFile> files;
  size_t n = 0;
  for (const SyntheticModelName& m : SyntheticModels()) {
    ModelMeshSpec spec;
    const float h = m.half;
    // A body stands on the ground, its place at its feet: a shot at eye
    // height meets its middle, not its top edge.
    const bool body = std::string(m.prefix) == kBodyPrefixText;
    const float d = m.half_depth > 0 ? m.half_depth : h;
    const float y = m.half_height > 0 ? m.half_height : h;
    spec.low = {-h, body ? 0.0f : -y, -d};
    spec.high = {h, body ? 2 * h : y, d};
    spec.colour = kColours[n++ % std::size(kColours)];
    if (m.colour != 0) spec.colour = m.colour;
    if (m.part_name != nullptr) spec.part_name = m.part_name;
    const auto mesh = ModelMeshPackage(names, spec);
    const auto tree = ModelTreePackage(names, spec);
    for (int f = 0; f < 4; ++f) files.push_back({ModelFileName(f, m.prefix, m.name), f % 2 == 0 ? mesh : tree});
  }
  // The rooms' objects: a box around the stage's three rooms.
  ModelMeshSpec rooms;
  rooms.low = {0, 0, 0};
  rooms.high = {1200, 200, 400};
  rooms.colour = 0x808080FF;
  const auto mesh = ModelMeshPackage(names, rooms);
  const auto tree = ModelTreePackage(names, rooms);
  for (int k = 0; k < 5; ++k) files.push_back({StageObjectFileName(k, stage), kStageObjectTrees[k] ? tree : mesh});
  return files;
}

namespace {

// The menu model's switch: a kind-18 node beside the box in its tree, at
// the four page entries of a node table that ends at the last of them,
// naming the panel's part, which it shows while its state is on.
// Written from `at`; returns the end.
uint32_t put_menu_switch(uint8_t* base, uint32_t header, uint32_t at) {
  const uint32_t entries = kControlsPageSwitchEntry + 1, table_bytes = (4 * entries + 15) & ~15u;
  const uint32_t table = at, names = at + table_bytes, node = names + table_bytes, data = node + 0x20,
                 name = data + 0x10, end = name + 0x10;
  rex::FillBytes(base, at, 0, end - at);
  const uint32_t root = rex::Load32(base, header), box = rex::Load32(base, root + 20);
  rex::Store8(base, node + 1, kSwitchKind);
  rex::Store32(base, node + 4, data);
  rex::Store32(base, node + 8, root);
  rex::Store32(base, node + 16, box);
  rex::Store32(base, box + 12, node);
  for (uint32_t entry : {kMenuPanelSwitchEntry, kMenuPageSwitchEntry, kSetupPageSwitchEntry, kControlsPageSwitchEntry}) {
    rex::Store32(base, table + 4 * entry, node);
    rex::Store32(base, names + 4 * entry, name);
  }
  rex::WriteBytes(base, name, kMenuPanelPart, std::strlen(kMenuPanelPart) + 1);
  rex::Store32(base, header + 8, table);
  rex::Store16(base, header + 12, static_cast<uint16_t>(entries));
  rex::Store32(base, header + 28, names);
  return end;
}

}  // namespace

uint32_t WriteSyntheticAssets(uint8_t* base, uint32_t area) {
  uint32_t at = area;
  for (const auto& prop : kPropAssets) {
    const float h = kPropHalf;
    const uint32_t header = PutSyntheticBoxModel(base, at, {-h, -h, -h}, {h, h, h});
    if (prop.still) rex::Store8(base, rex::Load32(base, header) + 1, kStillRootKind);
    const uint32_t name = at + 0xC0;
    rex::WriteBytes(base, name, prop.name, std::strlen(prop.name) + 1);
    const uint32_t entry = kAssetTable + 16u * static_cast<uint32_t>(prop.number);
    rex::Store32(base, entry, header);
    rex::Store32(base, entry + 4, name);
    rex::StoreF32(base, entry + 8, 1.0f);
    rex::Store32(base, entry + 12, 0);
    if (prop.number == kMenuAsset) at = put_menu_switch(base, header, at + 0x100);
    else at += 0x100;
  }
  return at;
}

uint32_t WriteSyntheticAnimations(uint8_t* base, uint32_t at) {
  // The head, then an empty channel table and stream: 60 frames that loop.
  for (uint32_t i = 0; i < 0x20; i += 4) rex::Store32(base, at + i, 0);
  rex::Store16(base, at + 4, kGuardAnimationFrames);
  rex::Store8(base, at + 7, 1);
  rex::Store32(base, at + 8, at + 0x20);
  rex::Store32(base, at + 16, at + 0x20);
  rex::Store32(base, at + 0x20, 0);
  rex::Store32(base, kAiAnimationTable + 4 * kGuardAnimation, at);
  return at + 0x40;
}

uint32_t WriteSyntheticHeldWeapon(uint8_t* base, uint32_t at, int32_t code) {
  const uint32_t header = PutSyntheticBoxModel(base, at, {-kWeaponHalf[0], -kWeaponHalf[1], -kWeaponHalf[2]},
                                               {kWeaponHalf[0], kWeaponHalf[1], kWeaponHalf[2]});
  const uint32_t name = at + 0xC0;
  rex::WriteBytes(base, name, kHeldWeaponModelName, std::strlen(kHeldWeaponModelName) + 1);
  items::ItemTableEntry& entry = items::ItemEntry(base, code);
  entry.model = header;
  entry.model_file = name;
  return at + 0x100;
}

void WriteSyntheticModelWords(uint8_t* base) {
  const auto put = [base](uint32_t at, const std::string& text) {
    rex::WriteBytes(base, at, text.data(), text.size());
    rex::Store8(base, at + static_cast<uint32_t>(text.size()), 0);
  };
  for (int f = 0; f < 4; ++f) put(kModelFormats[f], kModelFormatTexts[f]);
  for (int k = 0; k < 5; ++k) put(kStageObjectFormats[k], kStageObjectTexts[k]);
  put(kBodyPrefix, kBodyPrefixText);
  put(kHeadPrefix, kHeadPrefixText);
  put(kAssetPrefix, kAssetPrefixText);
  put(scene::kImageModelTypeName, kModelRecordTypeName);
  // Parts are shown and hidden through bit arrays, most significant bit first.
  for (uint32_t k = 0; k < 8; ++k) rex::Store8(base, scene::kImageBitMaskTable + k, static_cast<uint8_t>(0x80u >> k));
  put(scene::kImagePlainAreaName, kModelTreeFormatName);
  WriteSyntheticQueryWords(base);
  // The models' memory: zero-filled blocks of the general pool. No routine
  // of the image is known to fill memory, and the loader fills only fresh
  // blocks with zeros, which these already are: the fill is the shared
  // empty routine.
  const uint32_t group[4] = {slots::AllocFromPoolZero.guest_address(), slots::SharedEmptyRoutine.guest_address(),
                             slots::CrtMemcpy.guest_address(), slots::GameFree.guest_address()};
  for (uint32_t g = 0; g < 3; ++g)
    for (uint32_t k = 0; k < 4; ++k)
      rex::Store32(base, kGameMemoryCallbacks + scene::kCallbackGroupSize * g + 4 * k, group[k]);
}

void WriteSyntheticQueryWords(uint8_t* base) {
  namespace s = scene;
  const auto f = [base](uint32_t at, float v) { rex::StoreF32(base, at, v); };
  // A triangle faces a segment when the determinant clears these; its hit
  // stands within the tolerance of its edges.
  f(s::kImageNegativeDetLimit, -1e-6f);
  f(s::kImageDetToleranceFactor, 1e-5f);
  for (uint32_t k = 0; k < 4; ++k) {
    f(s::kImageVectorSweepEpsilon + 4 * k, 1e-9f);
    f(s::kImageVectorDetToleranceFactor + 4 * k, 1e-5f);
    f(s::kImageSegmentLimitVector + 4 * k, 1.0f);
  }
  // Nearly zero for a float and a squared length; a hit normal of length
  // one within this is taken as it is.
  f(kConst16114, 1e-6f);
  f(kConst62DFC, 1e-12f);
  f(s::kImageHitNormalTolerance, 1e-4f);
  // The k-d descents' split fraction (16 bits), a section's box test up to
  // the segment's end, and segments longer than half a unit go down the
  // tree as rays, shorter ones as boxes.
  f(s::kImageSplitScale, 1.0f / 65535.0f);
  f(s::kImageDefaultLimit, 1.0f);
  f(s::kKdRayLengthThreshold, 0.5f);
  // A stamp of 0 is what untouched stamp arrays hold.
  rex::Store32(base, s::kKdQueryStamp, 1);
  // Segment hits are recorded, with their point, normal and part: a shot's
  // test reads them (at 0 a hit would only answer that there is one).
  rex::Store32(base, s::kSegmentRecordHits, 1);
  for (uint32_t m : {s::kQueryIdentityMatrix, kConst62EB0})
    for (uint32_t i = 0; i < 16; ++i) f(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  f(kImageNodeScale, 1.0f);
}

}  // namespace tb::test
