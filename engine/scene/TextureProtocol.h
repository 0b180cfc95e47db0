#pragma once

#include "scene/BlendProtocol.h"

namespace e2d {

class Texture2D;

/** A node drawn from one texture with a blend function. */
class TextureProtocol : public BlendProtocol
{
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace e2d
