#pragma once

#include <string>

namespace e2d {

class Node;

/**
 * The node tree as text, one node a line: as many '-' as its depth, a space and its description
 * ("- <Layer | Tag = 1>") with its control characters escaped as the log escapes them (a label's
 * line feed is "\n"). The debug console's `scenegraph` prints it; tests show it when a node
 * cannot be found. Returns the number of nodes written.
 */
int printSceneGraph(std::string* out, Node* node, int depth = 0);

/** The same as one string. */
std::string sceneGraphText(Node* node);

} // namespace e2d
