#pragma once

#include <string>

#include "platform/ApplicationProtocol.h"

namespace e2d {

/** The process's application object. Constructing one registers it as the shared instance; the
 *  game derives its delegate from it and constructs exactly one. */
class Application : public ApplicationProtocol
{
public:
    Application();
    ~Application() override;

    /** The registered application, or null while none exists. */
    static Application* getInstance();

    /** The game's launch handler; when it succeeds, the frame pump starts. Always 0. */
    int run();

    /** Hands the interval to the frame pump. */
    void setAnimationInterval(double interval) override;
    /** The last interval handed over. */
    double getAnimationInterval() const { return _animationInterval; }

    /** From the environment: LANGUAGE's first entry, LC_ALL, LC_MESSAGES, LANG (the first that is
     *  set and not empty). */
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    /** Always a phone. */
    Platform getTargetPlatform() override;

    /** The drawable's new size in pixels; nothing to do by default. */
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

    /** The two-letter language code of a locale value ("zh_CN.UTF-8" → "zh", "zh-Hans" → "zh");
     *  "en" for "C", "POSIX", nothing, or a value without a two-letter ASCII language part. */
    static std::string languageCodeOfLocale(const char* locale);
    /** The code of the environment's preferred language, as getCurrentLanguage reads it. */
    static std::string preferredLanguageCode();
    /** The number of a two-letter code; codes outside the table are English. */
    static LanguageType languageOfCode(const std::string& code);

private:
    double _animationInterval = 0.0;
    char _languageCode[3] = {'e', 'n', '\0'};
};

} // namespace e2d
