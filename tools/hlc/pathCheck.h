// The checks of a room's walk area map and path tree, shared by "hlc path
// check" and "hlc game check": run on the floor data as the game loaded it
// (RoomFloor), with the tree file's text for the link lines the game skips.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct pathProblems {
  std::vector<std::string> lines;             // one per problem
  std::set<size_t> nodes;                     // nodes with a problem
  std::set<std::pair<size_t, size_t>> links;  // linked pairs that cannot see each other
  size_t linkCount = 0;
};

pathProblems PathCheckFloor(const std::string& treeText);
