#pragma once

#include "chapters/ChapterScript.h"
#include "chapters/ChapterScripts.h"

/** What many tables share: the usual answer maps, answer n starting n x 1000 at once. */
namespace script {

inline constexpr AnswerRow kTwoAnswers[] = {
    {1, 1, {}, next(1000)},
    {1, 2, {}, next(2000)},
};

inline constexpr AnswerRow kThreeAnswers[] = {
    {1, 1, {}, next(1000)},
    {1, 2, {}, next(2000)},
    {1, 3, {}, next(3000)},
};

} // namespace script
