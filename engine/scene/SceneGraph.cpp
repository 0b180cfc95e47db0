#include "scene/SceneGraph.h"

#include "foundation/base/Log.h"
#include "scene/Node.h"

namespace e2d {

int printSceneGraph(std::string* out, Node* node, int depth)
{
    if (node == nullptr)
        return 0;
    out->append(static_cast<std::size_t>(depth), '-');
    out->push_back(' ');
    // A description may carry a text from outside (a label's, a sheet's, a remote caption):
    // its line feeds must not split the node over lines or pass for nodes of their own.
    out->append(escapeControlCharacters(node->getDescription()));
    out->push_back('\n');
    int total = 1;
    for (Node* child : node->getChildren())
        total += printSceneGraph(out, child, depth + 1);
    return total;
}

std::string sceneGraphText(Node* node)
{
    std::string text;
    printSceneGraph(&text, node);
    return text;
}

} // namespace e2d
