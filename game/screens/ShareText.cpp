/*
 * Builds the share message from fixed pieces and keeps the link in a function-local static, set up
 * on first use, which a test may replace and reset.
 */
#include "screens/ShareText.h"

#include "foundation/io/FileUtils.h"

const char* const ShareText::kLine = "我正在玩的就是这个神作！Sunmir！";
const char* const ShareText::kHashtags = "\n#Velmor #Sunmir！";
const char* const ShareText::kLink = "https://velmor.example.com/";
const char* const ShareText::kImage = "share_image.jpg";

namespace {

std::string& currentLink()
{
    static std::string link = ShareText::kLink;
    return link;
}

} // namespace

std::string ShareText::message()
{
    return std::string(kLine) + kHashtags + "\n" + link();
}

const std::string& ShareText::link()
{
    return currentLink();
}

void ShareText::setLinkForTesting(const std::string& link)
{
    // An empty argument falls back to kLink, so a reset needs no separate call.
    currentLink() = link.empty() ? std::string(kLink) : link;
}

std::string ShareText::imagePath()
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    // Without a FileUtils instance the result is an empty path.
    return files ? files->fullPathForFilename(kImage) : std::string();
}
