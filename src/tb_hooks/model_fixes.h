#pragma once
// Fixes at model loading and drawing: a guard's miss beside the first player
// makes no spark; at each part draw, door windows are left out on stage 32
// while the flag says so, the arm's sleeve cuffs follow the outfit, a
// separate head over a classic body that carries its own is left out, and a
// flag bit of one remastered prop is cleared.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tb::hooks {

// The body file named by a model path ("device:\dir\file") below the game
// data folder; nothing for a path without ":" or one that would leave it.
std::optional<std::filesystem::path> BodyFileOfModelPath(const std::filesystem::path& data_folder,
                                                         const std::string& model_path);
// A body file carries its own head when it is not empty and lacks the text
// "CP_HEADCHILD"; a file that cannot be read does not.
bool BodyFileHasOwnHead(const std::filesystem::path& file);

void ResetModelFixesForTesting();
void SetModelDataFolderForTesting(const std::filesystem::path& folder);

}  // namespace tb::hooks
