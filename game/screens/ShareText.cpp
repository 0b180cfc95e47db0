#include "screens/ShareText.h"

#include "core/io/FileUtils.h"

const char* const ShareText::kLine = "我正在玩的就是这个神作！Sunmir！";
const char* const ShareText::kHashtags = "\n#Velmor #Sunmir！";
const char* const ShareText::kLink = "https://velmor.example.com/";
const char* const ShareText::kImage = "share_image.jpg";

std::string ShareText::message()
{
    return std::string(kLine) + kHashtags + "\n" + kLink;
}

std::string ShareText::imagePath()
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    return files ? files->fullPathForFilename(kImage) : std::string();
}
