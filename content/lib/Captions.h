#pragma once

#include <string>

#include "PackManifests.h"

namespace content {

/**
 * The placeholder captions the pack writes in front of every scenario line and every answer, so
 * that whoever plays the generated story sees where each text belongs: its chapter (with the
 * route and the branch letter where it has them), and its conversation and line, or its question
 * and answer.
 */
namespace captions {

/** "第5幕", "荷鲁斯线·第19幕b": the chapter a scenario file ("act_Horus/act19_b.plist") holds. */
std::string chapter(const std::string& scenarioFile);

/** "（第5幕·对话40·第2句）": in front of line `index` (from 0) of the conversation. */
std::string line(const Conversation& conversation, int index);

/** "（荷鲁斯线·第18幕·问1·答2）": in front of the answer, naming the chapter of the conversation
 *  that asks its question. Short enough for an answer's button with two words after it. */
std::string answer(const Conversation& asker, const Choice& choice);

} // namespace captions
} // namespace content
