#pragma once

#include <string>

#include "scene/Node.h"

namespace e2d {

/** The root node of a screen: fills the window, centred on its anchor point, and is the scene
 *  that every node of its tree answers from `getScene`. */
class Scene : public Node
{
public:
    /** A window-sized scene, autoreleased; null when `init` fails. */
    static Scene* create();

    /** Ignores the anchor point for its position and takes (0.5, 0.5) as anchor point. */
    Scene();
    ~Scene() override;

    /** Takes the director's window size as content size. */
    bool init() override;
    std::string getDescription() const override;
    Scene* getScene() const override;

private:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
};

} // namespace e2d
