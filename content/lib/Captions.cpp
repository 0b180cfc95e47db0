/*
 * Builds the bracketed captions put in front of scenario lines and answers. The chapter name comes
 * from the scenario file's path: the folder picks the route prefix, and the file name gives the
 * number and branch letter. line and answer both wrap that chapter name with their own counters.
 */
#include "Captions.h"

#include "PackLayout.h"

namespace content {
namespace captions {

std::string chapter(const std::string& scenarioFile)
{
    const size_t slash = scenarioFile.find('/');
    const std::string folder = slash == std::string::npos ? std::string() : scenarioFile.substr(0, slash);
    const std::string name =
        layout::stem(slash == std::string::npos ? scenarioFile : scenarioFile.substr(slash + 1)); // "act19_b"
    // A name without the "act" prefix is used whole as the number.
    std::string number = name.compare(0, 3, "act") == 0 ? name.substr(3) : name;
    std::string letter;
    // "act19_b" splits into number "19" and letter "b". So "act_Horus/act19_b.plist" becomes
    // "荷鲁斯线·第19幕b".
    const size_t underscore = number.find('_');
    if (underscore != std::string::npos)
    {
        letter = number.substr(underscore + 1);
        number = number.substr(0, underscore);
    }
    // Folders other than the three route folders, and paths without a folder, get no route prefix.
    std::string route;
    if (folder == "act_Horus")
        route = "荷鲁斯线·";
    else if (folder == "act_Medjed")
        route = "梅杰德线·";
    else if (folder == "act_Anubis")
        route = "阿努比斯线·";
    return route + "第" + number + "幕" + letter;
}

std::string line(const Conversation& conversation, int index)
{
    // The index counts from 0 but the caption from 1, so index 0 reads 第1句.
    return "（" + chapter(conversation.file) + "·对话" + std::to_string(conversation.id) + "·第" +
           std::to_string(index + 1) + "句）";
}

std::string answer(const Conversation& asker, const Choice& choice)
{
    return "（" + chapter(asker.file) + "·问" + std::to_string(choice.question) + "·答" +
           std::to_string(choice.answer) + "）";
}

} // namespace captions
} // namespace content
