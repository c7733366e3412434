#pragma once
// The synthetic game's model files and the image words that name them. A
// model is two resource packages: its mesh (the model record with a part
// table, bones, a vertex and an index buffer, and its texture record over
// page-aligned texels) and its node tree (an attach table, a transform, the
// attach node of part 0 and a mesh node of the same box, whose k-d tree is
// one leaf of its twelve triangles). The character-model loader opens four files
// per model (mesh, tree, a second mesh and a second tree), the stage load
// five per stage (meshes and trees of the rooms' objects). The tool writes
// them into the game data folder; the tests load them through the real
// resource system.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

// The registry's names the packages use: allocators and resource types.
struct ModelPackageNames {
  std::string magic, signature;
  std::string main_allocator, physical_allocator;
  std::string mesh_type = "scene", tree_type = "mdl", texture_type = "tx2";
};

// What the model records compare with the image's names.
inline constexpr const char* kModelRecordTypeName = "ModelRecord";
inline constexpr const char* kModelTreeFormatName = "tbtree";

// Texture size in texels (a multiple of 64 wide, for the linear format).
inline constexpr uint16_t kModelTextureSize = 64;

struct ModelMeshSpec {
  std::array<float, 3> low{-10, -10, -10}, high{10, 10, 10};
  uint32_t colour = 0xFFFFFFFF;  // RGBA of every texel
  // The box's part by name, hidden until a switch of the model shows it
  // (empty: no name, shown).
  std::string part_name;
  // Breaks the package as a damaged file would: the texture word is linked
  // to nothing, or to a symbol the package does not hold.
  enum class Texture { kLinked, kUnlinked, kAbsentSymbol } texture = Texture::kLinked;
};

// The mesh package: the model record is the entry the named lookup keeps,
// the texture record the other entry of the first section.
std::vector<uint8_t> ModelMeshPackage(const ModelPackageNames& names, const ModelMeshSpec& spec);
// The tree package: the tree record, its nodes in a section of their own.
std::vector<uint8_t> ModelTreePackage(const ModelPackageNames& names, const ModelMeshSpec& spec);

// A package of one texture record over `width` x `height` RGBA texels (row
// by row; the width a multiple of 64), the entry a named lookup keeps, as the
// front end's texture list loads its pictures. Empty for a size it cannot take.
std::vector<uint8_t> TexturePackage(const ModelPackageNames& names, uint16_t width, uint16_t height,
                                    const std::vector<uint32_t>& rgba);

// What the model loader reads in a loaded mesh block.
inline constexpr uint32_t kModelMeshVertices = 8, kModelMeshIndices = 36, kModelMeshParts = 2;

struct ModelFile {
  std::string name;  // below the game data folder
  std::vector<uint8_t> bytes;
};

// One model the stage loads: the prefix the loader is handed, the name of
// its table entry, its box.
struct SyntheticModelName {
  const char* prefix;
  const char* name;
  float half;
  float half_depth = 0;   // along the model's z, when not `half`
  float half_height = 0;  // along the model's y, when not `half` (not a body's)
  uint32_t colour = 0;    // RGBA of its texels, when not the next of the box colours
  const char* part_name = nullptr;  // its box's part, named and hidden until switched on
};
// Every model of the synthetic stage and the front end's menu model.
std::vector<SyntheticModelName> SyntheticModels();
// The file a format builds for a prefix and name (without the device).
std::string ModelFileName(int format, const std::string& prefix, const std::string& name);
// The stage objects' files of a stage number.
std::string StageObjectFileName(int object, int stage);

// Every file: four per model, five for the stage's objects.
std::vector<ModelFile> SyntheticModelFiles(const ModelPackageNames& names, int stage);

// The asset table's rows the stage asks for beyond the door and the pickup
// (the fixed props, the front end's menu model), their box model headers and
// names from `area` on; returns the end of what was written.
uint32_t WriteSyntheticAssets(uint8_t* base, uint32_t area);

// The guard's body animation, by its number in the AI's animation table:
// frames of a body with no joints to turn, so playing it moves only its
// frame. Writes the record at `at` and its table entry; returns the end.
inline constexpr uint32_t kGuardAnimation = 2;
inline constexpr uint16_t kGuardAnimationFrames = 60;
uint32_t WriteSyntheticAnimations(uint8_t* base, uint32_t at);

// The held weapon's model: a box model header at `at` and the file name the
// item loader builds its files from (the items' name prefix, which the
// synthetic image leaves empty), named by the item table's entry of `code`;
// returns the end of what was written. Its mesh is a barrel along the
// model's z, drawn before the player's eye once the hand holds the item.
inline constexpr const char* kHeldWeaponModelName = "gun";
uint32_t WriteSyntheticHeldWeapon(uint8_t* base, uint32_t at, int32_t code);

// The image's words for the files: the file-name formats of models and
// stage objects, the loader's prefixes, the names the records compare; and
// the words the shots and sight tests read of the loaded models (below).
void WriteSyntheticModelWords(uint8_t* base);

// The words the segment and shape queries against loaded models read: their
// tolerances and limits, the k-d query stamp, the identity matrices a model
// is tested and drawn with, and the scale of a model's part matrices. Only
// those the synthetic image holds no value of; zero vectors stay as they are.
void WriteSyntheticQueryWords(uint8_t* base);

}  // namespace tb::test
