/*
 * Works out screen densities in dots per inch. The headless view takes an environment override; a
 * window takes the primary GLFW monitor's horizontal pixels over its reported width.
 */
#include "platform/linux/DPIProvider.h"

#include <cerrno>
#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace e2d {

namespace {

constexpr int kHeadlessDPI = 326;
constexpr int kUnknownMonitorDPI = 96;
constexpr long kLargestDPI = 10000;

} // namespace

int DPIProvider::headless()
{
    // For example, "300" gives 300, while "0", " 300", "+300" or "300dpi" give 326.
    const char* text = std::getenv("E2D_DPI");
    // Digits only: no sign, no blanks, nothing after.
    if (text == nullptr || *text < '0' || *text > '9')
        return kHeadlessDPI;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // errno catches strtol overflow; *end rejects trailing text.
    if (errno != 0 || *end != '\0' || value < 1 || value > kLargestDPI)
        return kHeadlessDPI;
    return static_cast<int>(value);
}

int DPIProvider::primaryMonitor()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr)
        return kUnknownMonitorDPI;
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    int widthMillimetres = 0;
    glfwGetMonitorPhysicalSize(monitor, &widthMillimetres, nullptr);
    // A missing video mode or a failed size query leaves a zero that fromMonitorSize maps to 96.
    return fromMonitorSize(mode != nullptr ? mode->width : 0, widthMillimetres);
}

int DPIProvider::fromMonitorSize(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0)
        return kUnknownMonitorDPI;
    // For example, 1920 pixels over 510 mm gives 1920 × 25.4 / 510 ≈ 95.6, truncated to 95; over 4
    // mm it would be 12192, so 96.
    const double dpi = static_cast<double>(pixels) * 25.4 / millimetres;
    // Some monitors report nonsense sizes (a few millimetres); no real screen is this dense.
    if (dpi > kLargestDPI)
        return kUnknownMonitorDPI;
    return static_cast<int>(dpi);
}

} // namespace e2d
