// A set of edges as trails: walks that use each edge once, as few of them as
// the graph allows (half its odd-degree vertices in each part of it that has
// any, one walk in each other part). A picture draws a trail as one run of
// points, one point per edge, where drawing each edge alone costs two.
#pragma once

#include <utility>
#include <vector>

namespace visualiser {

// The trails through edges, vertices counted from 0 below vertexCount; each
// trail is the vertices it visits in order, consecutive ones joined by an
// edge, and every edge lies in exactly one trail. The same edges in the same
// order always give the same trails.
std::vector<std::vector<int>> coverByTrails(int vertexCount,
                                            const std::vector<std::pair<int, int>>& edges);

}  // namespace visualiser
