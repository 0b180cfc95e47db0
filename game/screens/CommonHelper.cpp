#include "screens/CommonHelper.h"

const char* const CommonHelper::kSurnamePlaceholder = "*苗字*";
const char* const CommonHelper::kGivenNamePlaceholder = "*名前*";

std::string CommonHelper::replaceAll(const std::string& text, const std::string& pattern,
                                     const std::string& replacement)
{
    if (pattern.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from))
    {
        result.append(text, from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string CommonHelper::replaceNamePlaceholders(const std::string& text,
                                                  const std::string& surname,
                                                  const std::string& givenName)
{
    return replaceAll(replaceAll(text, kSurnamePlaceholder, surname), kGivenNamePlaceholder,
                      givenName);
}
