#pragma once

#include <string>

/**
 * What the game shares for a heart (title menu, chapter end, settings): one text and the share
 * picture of the pack.
 */
class ShareText
{
public:
    static const char* const kLine;     // "我正在玩的就是这个神作！Sunmir！"
    static const char* const kHashtags; // "\n#Velmor #Sunmir！"
    /** The game's web address at the end of every share. */
    static const char* const kLink;
    static const char* const kImage; // "share_image.jpg"

    /** The line, the hashtags, then a new line and the link, whatever their length. */
    static std::string message();
    /** The link in use: kLink unless a test set another. */
    static const std::string& link();
    /** Test seam: another link (an empty one restores kLink). */
    static void setLinkForTesting(const std::string& link);
    /** The full path of the share picture ("" when the pack has none). */
    static std::string imagePath();
};
