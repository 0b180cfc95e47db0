#include "platform/GLViewProtocol.h"

#include "core/frame/Director.h"

namespace e2d {

GLViewProtocol::~GLViewProtocol() {}

void GLViewProtocol::updateDirectorForDesignResolution()
{
    Director* director = Director::peekInstance();
    if (director == nullptr)
    {
        return;
    }
    director->_winSizeInPoints = getDesignResolutionSize();
    director->createStatsLabel();
    director->setGLDefaultValues();
}

} // namespace e2d
