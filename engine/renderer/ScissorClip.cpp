#include "renderer/ScissorClip.h"

#include <algorithm>

#include "renderer/RenderDirector.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"

namespace e2d {

namespace {

GLView* currentGLView()
{
    RenderDirector* director = RenderDirector::peekInstance();
    return director != nullptr ? director->getOpenGLView() : nullptr;
}

} // namespace

void ScissorClip::push(const Rect& frame)
{
    GLView* view = currentGLView();
    _pushed = view != nullptr;
    if (!_pushed)
        return;

    _restore = view->isScissorEnabled();
    if (_restore)
        glGetIntegerv(GL_SCISSOR_BOX, _outer);
    else
        glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    if (!_restore)
        return;

    // The intersection, in the pixels GL holds. Boxes that do not meet leave nothing to draw:
    // the clip is then empty, never the outer box alone.
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const GLint x = std::max(box[0], _outer[0]);
    const GLint y = std::max(box[1], _outer[1]);
    const GLint right = std::min(box[0] + box[2], _outer[0] + _outer[2]);
    const GLint top = std::min(box[1] + box[3], _outer[1] + _outer[3]);
    glScissor(x, y, std::max(0, right - x), std::max(0, top - y));
}

void ScissorClip::pop()
{
    if (!_pushed)
        return;
    _pushed = false;
    if (_restore)
        glScissor(_outer[0], _outer[1], _outer[2], _outer[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace e2d
