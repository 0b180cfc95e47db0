/*
 * Implements the table lookups as binary searches, so each span must be in the order the header
 * states; out of order, a row that is present may not be found.
 */
#include "chapters/ChapterScript.h"

#include <algorithm>

namespace {

/** The row with `id` in rows sorted by id, or null. */
template <typename Row>
const Row* findById(const ScriptSpan<Row>& rows, int id)
{
    const Row* found = std::lower_bound(rows.begin(), rows.end(), id,
                                        [](const Row& row, int key) { return row.id < key; });
    // An empty span has begin equal to end, so the lookup returns null.
    return found != rows.end() && found->id == id ? found : nullptr;
}

} // namespace

const AnswerRow* ChapterScript::findAnswer(int subIndex, int answer) const
{
    const AnswerRow* found = std::lower_bound(
        answers.begin(), answers.end(), subIndex, [answer](const AnswerRow& row, int sub) {
            // Compares each row with the pair (subIndex, answer), the captured answer completing
            // the key that lower_bound passes only as a sub index.
            return row.subIndex < sub || (row.subIndex == sub && row.answer < answer);
        });
    if (found != answers.end() && found->subIndex == subIndex && found->answer == answer)
        return found;
    return nullptr;
}

const StartExtraRow* ChapterScript::findStartExtras(int id) const
{
    return findById(startExtras, id);
}

const EndRow* ChapterScript::findEnd(int id) const
{
    return findById(ends, id);
}

const ResumeRow* ChapterScript::findResume(int id) const
{
    return findById(resumes, id);
}
