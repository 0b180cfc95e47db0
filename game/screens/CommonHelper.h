#pragma once

#include <string>

/**
 * Small text helpers of the screens and the game layer. (The node helpers that make sprites
 * from names, swap a node's frame and enlarge a button's touch area join this class with the
 * sprite and menu pieces.)
 */
class CommonHelper
{
public:
    /** The surname placeholder and the given-name placeholder of the scenario texts. */
    static const char* const kSurnamePlaceholder;   // "*苗字*"
    static const char* const kGivenNamePlaceholder; // "*名前*"

    /** Every match of the pattern replaced, searching on after each inserted replacement (a
     *  replacement holding the pattern is not searched again). An empty pattern changes
     *  nothing. */
    static std::string replaceAll(const std::string& text, const std::string& pattern,
                                  const std::string& replacement);
    /** "*苗字*" becomes the surname, then "*名前*" the given name. */
    static std::string replaceNamePlaceholders(const std::string& text, const std::string& surname,
                                               const std::string& givenName);
};
