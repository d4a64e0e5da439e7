#include "visualiser/edge_trails.h"

#include <cstddef>

namespace visualiser {

// Hierholzer's walk on the graph with one more vertex, joined to every vertex
// of odd degree: there every degree is even, so each part has a closed walk
// through all its edges, and cutting those walks where they pass the added
// vertex leaves the fewest open trails.
std::vector<std::vector<int>> coverByTrails(int vertexCount,
                                            const std::vector<std::pair<int, int>>& edges) {
  const int added = vertexCount;
  std::vector<std::pair<int, int>> all = edges;
  std::vector<int> degree(static_cast<std::size_t>(vertexCount) + 1);
  for (const auto& [a, b] : edges) {
    ++degree[a];
    ++degree[b];
  }
  for (int v = 0; v < vertexCount; ++v) {
    if (degree[v] % 2 != 0) all.emplace_back(v, added);
  }
  std::vector<std::vector<int>> incident(static_cast<std::size_t>(vertexCount) + 1);
  for (std::size_t e = 0; e < all.size(); ++e) {
    incident[all[e].first].push_back(static_cast<int>(e));
    incident[all[e].second].push_back(static_cast<int>(e));
  }
  std::vector<bool> used(all.size());
  std::vector<std::size_t> next(incident.size());
  const auto unusedEdge = [&](int v) {
    while (next[v] < incident[v].size() && used[incident[v][next[v]]]) ++next[v];
    return next[v] < incident[v].size() ? incident[v][next[v]] : -1;
  };

  std::vector<std::vector<int>> trails;
  std::vector<int> trail;
  const auto endTrail = [&] {
    if (trail.size() > 1) trails.push_back(trail);
    trail.clear();
  };
  // The added vertex first: from it, every open trail of its parts.
  std::vector<int> starts = {added};
  for (int v = 0; v < vertexCount; ++v) starts.push_back(v);
  for (const int start : starts) {
    if (unusedEdge(start) < 0) continue;
    // The walk so far, each vertex with the edge it was reached by. A vertex
    // leaves it when it has no unused edge left; the vertices that leave
    // make the closed walk, each joined to the next by its edge.
    std::vector<std::pair<int, int>> walk = {{start, -1}};
    while (!walk.empty()) {
      const auto [v, by] = walk.back();
      const int e = unusedEdge(v);
      if (e >= 0) {
        used[e] = true;
        walk.emplace_back(all[e].first == v ? all[e].second : all[e].first, e);
        continue;
      }
      walk.pop_back();
      if (v == added) {
        endTrail();
        continue;
      }
      trail.push_back(v);
      if (by >= 0 && (all[by].first == added || all[by].second == added)) endTrail();
    }
    endTrail();
  }
  return trails;
}

}  // namespace visualiser
