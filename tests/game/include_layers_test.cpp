// The game's folders stand in the layers that docs/architecture.md draws: no
// header reaches more than a third of game/'s files (the shared header
// aside), headers include no circle, every include that runs up the layers
// is one the page explains, and two folders include each other only where the
// page lists the pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

std::string folder_of(const std::string& file) { return file.substr(0, file.find('/')); }

// The name in #include "name", empty for any other line.
std::string quoted_include(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return {};
  const size_t end = line.find('"', at + 1);
  return end == std::string::npos ? std::string{} : line.substr(at + 1, end - at - 1);
}

// Files of game/ by their path below it, each with the game files it includes.
using IncludeMap = std::map<std::string, std::vector<std::string>>;

IncludeMap read_game_tree(const fs::path& game) {
  IncludeMap files;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
      files[fs::relative(entry.path(), game).generic_string()];
    }
  }
  for (auto& [file, includes] : files) {
    const fs::path dir = fs::path(file).parent_path();
    for (const auto& line : tb::test::ReadLines(game / file)) {
      const std::string named = quoted_include(line);
      if (named.empty()) continue;
      // As the compiler looks: beside the file, then game/, then the shared header's folder.
      for (const fs::path& candidate : {dir / named, fs::path(named), "tb_pch" / fs::path(named)}) {
        const std::string name = candidate.lexically_normal().generic_string();
        if (files.count(name)) {
          includes.push_back(name);
          break;
        }
      }
    }
  }
  return files;
}

// The page's layers, lowest first: each folder's rank is its place in the
// order (a folder comes after every folder it may include), and the includes
// up the layers it explains, by header, with the folders that make them.
struct Layers {
  std::map<std::string, int> rank;
  std::map<std::string, std::set<std::string>> explained;  // header -> folders
  std::set<std::pair<std::string, std::string>> two_way;   // folder pairs, the smaller name first
};

std::vector<std::string> ticked(const std::string& text) {
  std::vector<std::string> out;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    if (close > open + 1) out.push_back(text.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return out;
}

// Rows "| layer | `a`, `b` ... |" under "### The include layers", rows
// "| `header` | `folder`, ... | why |" under "### Includes up the layers" and
// rows "| `a` | `b` | why |" under "### Folders that include each other".
Layers read_layers(const std::vector<std::string>& page) {
  Layers layers;
  int section = 0;
  int next = 0;
  for (const auto& line : page) {
    if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
      section = line == "### The include layers"              ? 1
                : line == "### Includes up the layers"          ? 2
                : line == "### Folders that include each other" ? 3
                                                                : 0;
      continue;
    }
    if (section == 0 || line.rfind("| ", 0) != 0) continue;
    const size_t second = line.find(" | ", 2);
    if (second == std::string::npos) continue;
    const size_t third = line.find(" | ", second + 3);
    const std::string first_cell = line.substr(2, second - 2);
    const std::string second_cell = line.substr(second + 3, third == std::string::npos ? std::string::npos : third - second - 3);
    if (section == 1) {
      for (const auto& folder : ticked(second_cell)) layers.rank.emplace(folder.substr(0, folder.find('/')), next++);
    } else if (section == 3) {
      const auto a = ticked(first_cell);
      const auto b = ticked(second_cell);
      if (a.size() == 1 && b.size() == 1) layers.two_way.insert(std::minmax(a[0], b[0]));
    } else {
      const auto header = ticked(first_cell);
      if (header.size() != 1) continue;
      for (const auto& folder : ticked(second_cell)) layers.explained[header[0]].insert(folder);
    }
  }
  return layers;
}

// Files that include each file, directly or through other headers.
std::map<std::string, std::set<std::string>> reach(const IncludeMap& files) {
  std::map<std::string, std::set<std::string>> reached_by;
  for (const auto& [file, includes] : files) {
    std::set<std::string> seen;
    std::vector<std::string> todo(includes.begin(), includes.end());
    while (!todo.empty()) {
      const std::string at = todo.back();
      todo.pop_back();
      if (!seen.insert(at).second) continue;
      for (const auto& next : files.at(at)) todo.push_back(next);
    }
    for (const auto& header : seen) reached_by[header].insert(file);
  }
  return reached_by;
}

// Headers wider than a third of the files, the shared header's folder aside.
std::vector<std::string> too_wide(const IncludeMap& files) {
  std::vector<std::string> wide;
  for (const auto& [header, by] : reach(files)) {
    if (folder_of(header) != "tb_pch" && by.size() * 3 > files.size()) wide.push_back(header);
  }
  return wide;
}

// One circle of includes, empty when there is none.
std::vector<std::string> a_circle(const IncludeMap& files) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> found;
  std::function<void(const std::string&)> visit = [&](const std::string& file) {
    state[file] = 1;
    path.push_back(file);
    for (const auto& next : files.at(file)) {
      if (!found.empty()) break;
      if (state[next] == 1) {
        found.assign(std::find(path.begin(), path.end(), next), path.end());
        found.push_back(next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[file] = 2;
  };
  for (const auto& [file, includes] : files) {
    if (found.empty() && state[file] == 0) visit(file);
  }
  return found;
}

// "file -> header" for every include from the given folders to a folder that
// stands above them, explained or not, counting only headers of the folders
// in `into` when it names any: the network's records and its transport
// include nothing above them, and no network folder one of the network above it.
std::vector<std::string> includes_above(const IncludeMap& files, const Layers& layers, const std::set<std::string>& from,
                                        const std::set<std::string>& into = {}) {
  std::vector<std::string> up;
  for (const auto& [file, includes] : files) {
    if (!from.count(folder_of(file))) continue;
    const auto at = layers.rank.find(folder_of(file));
    for (const auto& header : includes) {
      if (!into.empty() && !into.count(folder_of(header))) continue;
      const auto to = layers.rank.find(folder_of(header));
      if (at != layers.rank.end() && to != layers.rank.end() && to->second > at->second) up.push_back(file + " -> " + header);
    }
  }
  return up;
}

// "file -> header" for every include up the layers that the page does not explain.
std::vector<std::string> unexplained_up(const IncludeMap& files, const Layers& layers) {
  std::vector<std::string> up;
  for (const auto& [file, includes] : files) {
    const auto from = layers.rank.find(folder_of(file));
    for (const auto& header : includes) {
      const auto to = layers.rank.find(folder_of(header));
      if (from == layers.rank.end() || to == layers.rank.end() || to->second <= from->second) continue;
      const auto why = layers.explained.find(header);
      if (why == layers.explained.end() || !why->second.count(from->first)) up.push_back(file + " -> " + header);
    }
  }
  return up;
}

// Folder pairs with includes both ways, the smaller name first.
std::set<std::pair<std::string, std::string>> two_way_pairs(const IncludeMap& files) {
  std::set<std::pair<std::string, std::string>> arrows;
  for (const auto& [file, includes] : files) {
    for (const auto& header : includes) {
      if (folder_of(header) != folder_of(file)) arrows.emplace(folder_of(file), folder_of(header));
    }
  }
  std::set<std::pair<std::string, std::string>> pairs;
  for (const auto& [from, to] : arrows) {
    if (arrows.count({to, from})) pairs.insert(std::minmax(from, to));
  }
  return pairs;
}

// Headers named like a source of another folder and of none in their own:
// what a header declares is built beside it, so a reader finds the body in
// the header's folder.
std::vector<std::string> headers_away_from_their_source(const IncludeMap& files) {
  std::map<std::string, std::set<std::string>> source_folders;  // stem -> folders with stem.cpp
  for (const auto& [file, includes] : files) {
    const fs::path path(file);
    if (path.extension() == ".cpp") source_folders[path.stem().string()].insert(folder_of(file));
  }
  std::vector<std::string> away;
  for (const auto& [file, includes] : files) {
    const fs::path path(file);
    if (path.extension() != ".h") continue;
    const auto sources = source_folders.find(path.stem().string());
    if (sources == source_folders.end() || sources->second.count(folder_of(file))) continue;
    for (const auto& folder : sources->second) away.push_back(file + " ~ " + folder + "/" + path.stem().string() + ".cpp");
  }
  return away;
}

struct Tree {
  IncludeMap files;
  Layers layers;
};

const Tree& tree() {
  static const Tree t = [] {
    const fs::path root = tb::test::SourceRoot();
    if (root.empty()) return Tree{};
    return Tree{read_game_tree(root / "game"), read_layers(tb::test::ReadLines(root / "docs" / "architecture.md"))};
  }();
  return t;
}

TEST(IncludeLayers, EveryFolderStandsInOneLayer) {
  ASSERT_FALSE(tree().files.empty()) << "no source tree found (run from it, or through ctest)";
  std::set<std::string> folders;
  for (const auto& [file, includes] : tree().files) folders.insert(folder_of(file));
  for (const auto& folder : folders) EXPECT_TRUE(tree().layers.rank.count(folder)) << folder;
  for (const auto& [folder, rank] : tree().layers.rank) EXPECT_TRUE(folders.count(folder)) << folder;
}

TEST(IncludeLayers, NoHeaderReachesMoreThanAThirdOfTheFiles) {
  ASSERT_FALSE(tree().files.empty());
  EXPECT_EQ(too_wide(tree().files), std::vector<std::string>{});
}

TEST(IncludeLayers, HeadersIncludeNoCircle) {
  ASSERT_FALSE(tree().files.empty());
  EXPECT_EQ(a_circle(tree().files), std::vector<std::string>{});
}

TEST(IncludeLayers, EveryIncludeUpTheLayersIsExplained) {
  ASSERT_FALSE(tree().files.empty());
  EXPECT_EQ(unexplained_up(tree().files, tree().layers), std::vector<std::string>{});
  // Each explanation still stands for an include of the tree.
  for (const auto& [header, from] : tree().layers.explained) {
    for (const auto& folder : from) {
      bool used = false;
      for (const auto& [file, includes] : tree().files) {
        used = used || (folder_of(file) == folder && std::count(includes.begin(), includes.end(), header));
      }
      EXPECT_TRUE(used) << folder << " -> " << header << " is explained but not in the tree";
    }
  }
}

// The network's shared records stand below its transport, the transport
// below every other network folder, and neither includes anything above it.
TEST(IncludeLayers, TheNetworksRecordsAndTransportIncludeNothingAbove) {
  ASSERT_FALSE(tree().files.empty());
  const auto& rank = tree().layers.rank;
  ASSERT_TRUE(rank.count("net_records") && rank.count("net_transport"));
  EXPECT_LT(rank.at("net_records"), rank.at("net_transport"));
  for (const char* above : {"net_core", "net_replication", "lobby_control", "matchmaking", "net_session"}) {
    ASSERT_TRUE(rank.count(above)) << above;
    EXPECT_LT(rank.at("net_transport"), rank.at(above)) << above;
  }
  EXPECT_EQ(includes_above(tree().files, tree().layers, {"net_records", "net_transport"}), std::vector<std::string>{});
}

// The network's folders, lowest first, with the lobby screens of the front
// end above them.
const std::vector<std::string> kNetworkLayers = {"net_records", "net_transport", "net_replication", "matchmaking",
                                                 "net_core",    "lobby_control", "net_session",     "front_end_lobby"};

// Each network folder stands above the one before it in the page's table, and
// none includes a folder above it, of the network or not, explained or not: a
// call up goes through a slot found by its name (`SlotNamed`), and a record or
// declaration that a lower folder uses stands in that folder.
TEST(IncludeLayers, NoNetworkFolderIncludesOneAboveIt) {
  ASSERT_FALSE(tree().files.empty());
  const auto& rank = tree().layers.rank;
  for (size_t i = 0; i < kNetworkLayers.size(); ++i) {
    ASSERT_TRUE(rank.count(kNetworkLayers[i])) << kNetworkLayers[i];
    if (i > 0) {
      EXPECT_LT(rank.at(kNetworkLayers[i - 1]), rank.at(kNetworkLayers[i])) << kNetworkLayers[i];
    }
  }
  const std::set<std::string> network(kNetworkLayers.begin(), kNetworkLayers.end());
  EXPECT_EQ(includes_above(tree().files, tree().layers, network), std::vector<std::string>{});
}

// The main loop stands at the top: what the layers below read of it (the
// stage words, the pause and difficulty accessors) is declared in the shared
// header's folder, so no other folder includes one of its headers.
TEST(IncludeLayers, NoOtherFolderIncludesTheMainLoop) {
  ASSERT_FALSE(tree().files.empty());
  std::vector<std::string> into_main;
  for (const auto& [file, includes] : tree().files) {
    if (folder_of(file) == "game_main") continue;
    for (const auto& header : includes) {
      if (folder_of(header) == "game_main") into_main.push_back(file + " -> " + header);
    }
  }
  EXPECT_EQ(into_main, std::vector<std::string>{});
}

// The port's hooks are declared in the folders whose routines place them, so
// nothing below the port's own folder includes it.
TEST(IncludeLayers, NoFolderBelowThePortsHooksIncludesThem) {
  ASSERT_FALSE(tree().files.empty());
  std::set<std::string> folders;
  for (const auto& [folder, rank] : tree().layers.rank) folders.insert(folder);
  EXPECT_EQ(includes_above(tree().files, tree().layers, folders, {"game_hooks"}), std::vector<std::string>{});
}

// The stage words, the game's set-up, the placed things' records and the
// items stand below the players and every gameplay folder that reads them,
// and include nothing above them: a routine they would need from above is a
// registered name.
TEST(IncludeLayers, TheStageWordsTheWorldsRecordsAndTheItemsIncludeNothingAbove) {
  ASSERT_FALSE(tree().files.empty());
  const auto& rank = tree().layers.rank;
  for (const char* low : {"stage_words", "game_setup", "world_records", "game_items"}) {
    ASSERT_TRUE(rank.count(low)) << low;
    for (const char* reader : {"players", "stage_objects", "active_objects", "characters", "player_control"}) {
      ASSERT_TRUE(rank.count(reader)) << reader;
      EXPECT_LT(rank.at(low), rank.at(reader)) << low << " below " << reader;
    }
  }
  EXPECT_EQ(includes_above(tree().files, tree().layers, {"stage_words", "game_setup", "world_records", "game_items"}),
            std::vector<std::string>{});
}

// Two folders include each other only where the page lists the pair with its
// reason, at most ten pairs; a listed pair that no longer ties both ways
// leaves the list.
TEST(IncludeLayers, NoTwoFoldersIncludeEachOtherButThePagesPairs) {
  ASSERT_FALSE(tree().files.empty());
  const auto found = two_way_pairs(tree().files);
  for (const auto& [a, b] : found) EXPECT_TRUE(tree().layers.two_way.count({a, b})) << a << " <-> " << b << " is not listed";
  for (const auto& [a, b] : tree().layers.two_way) EXPECT_TRUE(found.count({a, b})) << a << " <-> " << b << " no longer ties both ways";
  EXPECT_LE(tree().layers.two_way.size(), 10u);
}

TEST(IncludeLayers, EveryHeaderStandsWithTheSourceNamedLikeIt) {
  ASSERT_FALSE(tree().files.empty());
  EXPECT_EQ(headers_away_from_their_source(tree().files), std::vector<std::string>{});
}

// The rules on a small tree: a circle, a header past the third, an include up
// the layers with and without its explanation.
TEST(IncludeLayers, TheRulesFindWhatBreaksThem) {
  IncludeMap files = {{"low/a.h", {}},       {"low/a.cpp", {"low/a.h"}}, {"high/b.h", {}},
                      {"high/b.cpp", {"high/b.h", "low/a.h"}}, {"low/c.cpp", {"high/b.h"}}, {"low/d.cpp", {}}};
  const Layers layers = read_layers({"### The include layers", "| 1 | `low/` |", "| 2 | `high/` |",
                                     "### Includes up the layers", "| `high/b.h` | `low` | why |"});
  EXPECT_EQ(layers.rank.at("low"), 0);
  EXPECT_EQ(layers.rank.at("high"), 1);
  EXPECT_EQ(unexplained_up(files, layers), std::vector<std::string>{});
  EXPECT_EQ(unexplained_up(files, read_layers({"### The include layers", "| 1 | `low/` |", "| 2 | `high/` |"})),
            std::vector<std::string>{"low/c.cpp -> high/b.h"});

  // low/a.h reaches 2 of 6 files, a third: allowed; one more is past it.
  EXPECT_EQ(too_wide(files), std::vector<std::string>{});
  files["low/d.cpp"] = {"low/a.h"};
  EXPECT_EQ(too_wide(files), std::vector<std::string>{"low/a.h"});

  // An explained include up still counts against a folder that may include nothing above it.
  EXPECT_EQ(includes_above(files, layers, {"low"}), std::vector<std::string>{"low/c.cpp -> high/b.h"});
  EXPECT_EQ(includes_above(files, layers, {"high"}), std::vector<std::string>{});
  // Counted only into the folders asked for.
  EXPECT_EQ(includes_above(files, layers, {"low"}, {"high"}), std::vector<std::string>{"low/c.cpp -> high/b.h"});
  EXPECT_EQ(includes_above(files, layers, {"low"}, {"low"}), std::vector<std::string>{});

  // high includes low and low includes high: one pair, listed or not.
  using Pairs = std::set<std::pair<std::string, std::string>>;
  EXPECT_EQ(two_way_pairs(files), (Pairs{{"high", "low"}}));
  EXPECT_EQ(read_layers({"### Folders that include each other", "| `low` | `high` | why |"}).two_way, (Pairs{{"high", "low"}}));
  EXPECT_EQ(headers_away_from_their_source(files), std::vector<std::string>{});
  files["high/d.h"] = {};
  EXPECT_EQ(headers_away_from_their_source(files), std::vector<std::string>{"high/d.h ~ low/d.cpp"});
  files["high/d.cpp"] = {"high/d.h"};  // a source of its own beside it
  EXPECT_EQ(headers_away_from_their_source(files), std::vector<std::string>{});
  files.erase("low/c.cpp");
  EXPECT_EQ(two_way_pairs(files), Pairs{});

  EXPECT_EQ(a_circle(files), std::vector<std::string>{});
  files["low/a.h"] = {"high/b.h"};
  files["high/b.h"] = {"low/a.h"};
  EXPECT_EQ(a_circle(files), (std::vector<std::string>{"high/b.h", "low/a.h", "high/b.h"}));
}

}  // namespace
