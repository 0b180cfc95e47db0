/*
 * Implements the device services as static state. Screen density comes from a replaceable provider
 * and is cached; accelerometer calls go to the shared dispatcher; text bitmaps come from the text
 * renderer; and MessageBox goes to a replaceable handler or to the log.
 */
#include "platform/Device.h"

#include "foundation/base/Log.h"
#include "platform/E2DAccelerometerDispatcher.h"
#include "platform/linux/DPIProvider.h"
#include "platform/linux/TextRenderer.h"

namespace e2d {

namespace {

// -1 means the density has not been asked for yet. If a provider itself returns -1, every getDPI
// call asks again.
int s_dpi = -1;
std::function<int()> s_dpiProvider;
std::function<void(const char*, const char*)> s_messageBoxHandler;

} // namespace

int Device::getDPI()
{
    if (s_dpi == -1)
        s_dpi = s_dpiProvider ? s_dpiProvider() : DPIProvider::headless();
    return s_dpi;
}

void Device::setDPIProvider(std::function<int()> provider)
{
    s_dpiProvider = std::move(provider);
    // The cache is reset so the next getDPI asks the new provider.
    s_dpi = -1;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    E2DAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    E2DAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition,
                                   TextAlign align, int& width, int& height,
                                   bool& hasPremultipliedAlpha)
{
    // The alignment's byte is passed unchanged, with the horizontal nibble low and the vertical
    // nibble high.
    return TextRenderer::getInstance()->render(text, textDefinition,
                                               static_cast<unsigned char>(align), width, height,
                                               hasPremultipliedAlpha);
}

void MessageBox(const char* msg, const char* title)
{
    if (s_messageBoxHandler)
    {
        s_messageBoxHandler(msg, title);
        return;
    }
    // Null texts are replaced by placeholders, because passing null for %s is undefined.
    log("MessageBox: %s: %s", title != nullptr ? title : "(no title)",
        msg != nullptr ? msg : "(no message)");
}

void setMessageBoxHandler(std::function<void(const char* msg, const char* title)> handler)
{
    s_messageBoxHandler = std::move(handler);
}

} // namespace e2d
