#include "platform/GLView.h"

namespace e2d {

GLView::~GLView() {}

} // namespace e2d
