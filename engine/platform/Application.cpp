/*
 * Keeps the process's single application object in a file-level pointer and starts the frame pump
 * once the game's launch handler succeeds. It also works out the user's language from POSIX locale
 * variables. preferredLanguageCode walks those variables in priority order, languageCodeOfLocale
 * cuts a value down to a lowercase two-letter code, and languageOfCode maps that code through a
 * fixed table. Each step falls back to English.
 */
#include "platform/Application.h"

#include <cstdlib>
#include <cstring>

#include "platform/E2DDirectorCaller.h"

namespace e2d {

namespace {

Application* s_sharedApplication = nullptr;

struct LanguageEntry
{
    const char* code;
    LanguageType language;
};

const LanguageEntry kLanguages[] = {
    {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},
    {"fr", LanguageType::FRENCH},    {"it", LanguageType::ITALIAN},
    {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},
    {"ko", LanguageType::KOREAN},    {"ja", LanguageType::JAPANESE},
    {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},
    {"pl", LanguageType::POLISH},
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

Application::Application()
{
    // The most recently constructed application becomes the shared one; an earlier registration is
    // overwritten.
    s_sharedApplication = this;
}

Application::~Application()
{
    // The pointer is cleared only while it still names this object, so destroying a replaced
    // instance keeps the newer registration.
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

int Application::run()
{
    // If launching fails, the pump never starts and run still returns 0.
    if (applicationDidFinishLaunching())
        E2DDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    E2DDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

void Application::applicationScreenSizeChanged(int /*newWidth*/, int /*newHeight*/) {}

std::string Application::languageCodeOfLocale(const char* locale)
{
    if (locale == nullptr)
        return "en";
    // The language part ends at the territory, the codeset, the modifier or a script subtag.
    const size_t length = std::strcspn(locale, "_.@-");
    // "pt_BR.UTF-8" gives length 2 and "pt". "C" gives length 1, "POSIX" 5 and "fil_PH" 3, so all
    // three become "en".
    if (length != 2 || !isAsciiLetter(locale[0]) || !isAsciiLetter(locale[1]))
        return "en";
    return std::string{toLowerAscii(locale[0]), toLowerAscii(locale[1])};
}

std::string Application::preferredLanguageCode()
{
    const char* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : variables)
    {
        const char* value = std::getenv(name);
        if (value == nullptr)
            continue;
        // LANGUAGE is a priority list: its first entry counts.
        const std::string entry(value, std::strcspn(value, ":"));
        if (!entry.empty())
            return languageCodeOfLocale(entry.c_str());
    }
    return "en";
}

LanguageType Application::languageOfCode(const std::string& code)
{
    // This is a linear search of the table; a code it lacks, such as "sv", falls back to English.
    for (const LanguageEntry& entry : kLanguages)
    {
        if (code == entry.code)
            return entry.language;
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage()
{
    return languageOfCode(preferredLanguageCode());
}

const char* Application::getCurrentLanguageCode()
{
    const std::string code = preferredLanguageCode();
    // preferredLanguageCode always returns exactly two characters, so both indexes exist. The
    // result points into this object's buffer, which the next call overwrites.
    _languageCode[0] = code[0];
    _languageCode[1] = code[1];
    _languageCode[2] = '\0';
    return _languageCode;
}

Platform Application::getTargetPlatform()
{
    return Platform::OS_IPHONE;
}

} // namespace e2d
