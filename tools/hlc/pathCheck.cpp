/*
 * Compares the loaded floor data with itself and with the text of its tree file, and gathers each
 * problem as a line of text plus the node or link to highlight. PathCheckFloor goes through the
 * nodes, gets the dropped link lines from a helper that parses the text again, then looks for
 * unreached nodes and blocked links. RoomFloor must already be loaded from the same tree file,
 * since node numbers from the text are checked against it.
 */
#include "pathCheck.h"

#include <algorithm>

#include "framework/rynUtilities.h"
#include "game/GameRoom.h"
#include "game/GameWalk.h"

namespace {

// The tree file's link lines that the game skips: (node, line text).
std::vector<std::pair<size_t, std::string>> SkippedLinks(const std::string& text) {
  std::vector<std::pair<size_t, std::string>> out;
  std::vector<std::string> lines(1);
  // A carriage return ends a line and line feeds are dropped, so CRLF text gives one entry per
  // line.
  for (char c : text) {
    if (c == '\r')
      lines.emplace_back();
    else if (c != '\n')
      lines.back() += c;
  }
  // Node records start at the fifth line. Each has two lines that are passed over here, a link
  // count, and that many link lines.
  size_t at = 4;
  // Past the end this yields empty strings, so a file cut short ends the parse quietly.
  auto next = [&]() { return at < lines.size() ? lines[at++] : std::string(); };
  const size_t count = RoomFloor().nodes.size();
  for (size_t n = 0; n < count && at < lines.size(); ++n) {
    next();
    next();
    const std::string k = next();
    const int32_t links = UtilIsPositiveInteger(k) ? UtilIntegerValue(k) : 0;
    for (int32_t i = 0; i < links && at < lines.size(); ++i) {
      const std::string line = next();
      const int32_t target = UtilIsInteger(line) ? UtilIntegerValue(line) : -1;
      // With 5 nodes, "4" is a valid link, while "5", "-1" and "abc" are collected.
      if (!UtilIsInteger(line) || target < 0 || size_t(target) >= count) out.push_back({n, line});
    }
  }
  return out;
}

}  // namespace

pathProblems PathCheckFloor(const std::string& treeText) {
  const floorData& f = RoomFloor();
  pathProblems out;
  std::vector<std::string>& problems = out.lines;
  std::set<size_t>& badNodes = out.nodes;
  std::set<std::pair<size_t, size_t>>& badLinks = out.links;
  auto at = [&](size_t i) {
    return "node " + std::to_string(i) + " at (" + std::to_string(f.nodes[i].x) + ", " + std::to_string(f.nodes[i].y) +
           ")";
  };
  std::vector<bool> reached(f.nodes.size(), false);
  for (size_t i = 0; i < f.nodes.size(); ++i) {
    const walkNode& n = f.nodes[i];
    if (n.x >= f.map.width || n.y >= f.map.height) {
      problems.push_back(at(i) + " is outside the " + std::to_string(f.map.width) + " x " +
                         std::to_string(f.map.height) + " map");
      badNodes.insert(i);
    } else if (!FloorAt(n.x, n.y)) {
      problems.push_back(at(i) + " is not on the floor");
      badNodes.insert(i);
    }
    // A link from a node to itself does not count as reaching it.
    for (int32_t m : n.links)
      if (size_t(m) != i) reached[size_t(m)] = true;
  }
  for (const auto& [node, line] : SkippedLinks(treeText)) {
    problems.push_back("node " + std::to_string(node) + ": the link line \"" + line + "\" names no node");
    badNodes.insert(node);
  }
  // A lone node has no other node that could link to it, so it is not reported.
  for (size_t i = 0; i < f.nodes.size(); ++i)
    if (!reached[i] && f.nodes.size() > 1) {
      problems.push_back(at(i) + " is reached by no other node");
      badNodes.insert(i);
    }
  size_t& links = out.linkCount;
  for (size_t i = 0; i < f.nodes.size(); ++i)
    for (int32_t m : f.nodes[i].links) {
      ++links;
      // The smaller number goes first, so the links 3 to 1 and 1 to 3 both give the pair (1, 3). A
      // blocked pair is thus reported once, though linkCount counts both directions. Code that
      // looks pairs up in links must use the same order.
      const std::pair<size_t, size_t> pair{std::min(i, size_t(m)), std::max(i, size_t(m))};
      if (badLinks.count(pair) || LineClear({f.nodes[i].x, f.nodes[i].y}, {f.nodes[size_t(m)].x, f.nodes[size_t(m)].y}))
        continue;
      problems.push_back("nodes " + std::to_string(pair.first) + " and " + std::to_string(pair.second) +
                         " are linked but cannot see each other");
      badLinks.insert(pair);
    }
  return out;
}
