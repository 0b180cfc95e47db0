/*
 * Reacts to a finished rotation by passing the drawable's pixel size to the application and then
 * refitting the root view to the window.
 */
#include "app/RootViewController.h"

#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "platform/Application.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"

void RootViewController::didRotateFromInterfaceOrientation(int)
{
    e2d::Director* director = e2d::Director::peekInstance();
    e2d::GLView* glView = director != nullptr ? director->getOpenGLView() : nullptr;
    e2d::E2DEAGLView* view = glView != nullptr ? glView->getEAGLView() : nullptr;
    e2d::Application* application = e2d::Application::getInstance();
    // Each link (director, GL view, its view, application) may be absent; if any is missing,
    // nothing is reported and the root view is not refitted.
    if (view == nullptr || application == nullptr)
        return;
    application->applicationScreenSizeChanged(view->getWidth(), view->getHeight());
    if (getView() != nullptr)
        getView()->fitToWindow();
}
