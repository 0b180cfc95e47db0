#pragma once

namespace e2d {

/** The language numbers of getCurrentLanguage. */
enum class LanguageType
{
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

/** The platform numbers of getTargetPlatform. */
enum class Platform
{
    OS_IPHONE = 4,
    OS_IPAD = 5,
};

/** What the engine asks of the application object: the game's three handlers, the frame
 *  interval for the frame pump, and what the device says about itself. */
class ApplicationProtocol
{
public:
    /** The script-engine manager goes, then the autorelease pools (the process is ending). */
    virtual ~ApplicationProtocol();

    /** The game sets itself up; true starts the frame pump. */
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    /** Seconds between frames; the director hands over its animation interval here. */
    virtual void setAnimationInterval(double interval) = 0;

    virtual LanguageType getCurrentLanguage() = 0;
    /** A two-letter, NUL-terminated code; the next call may overwrite it. */
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;

protected:
    ApplicationProtocol() = default;

private:
    ApplicationProtocol(const ApplicationProtocol&) = delete;
    ApplicationProtocol& operator=(const ApplicationProtocol&) = delete;
};

} // namespace e2d
