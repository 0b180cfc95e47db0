/*
 * Reads '|'-separated manifest tables and the typed fields of their rows. Manifest::parse walks
 * the text line by line, skips blank and '#' lines, takes the first remaining line as the header
 * and checks each later row against its field count, keeping the row's physical line number.
 * RowReader looks fields up by column name through Manifest::column and converts them. It records
 * only the first fault of a row as "file:line: reason", and after that its reads return empty or
 * zero values, so a caller can read every field and test ok() once.
 */
#include "Manifest.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace content {

namespace {

// Strips spaces, tabs and '\r' from both ends; stripping '\r' lets files with CRLF endings parse
// like LF files, since getline keeps the '\r'.
std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

/** Splits at bars that are not escaped, then unescapes "\|", "\n" and "\\". False on a stray
 *  backslash. */
bool splitFields(const std::string& line, std::vector<std::string>* fields, std::string* reason)
{
    // Splitting is done before trimming, so trim runs on the unescaped field. For example, "a |
    // b\|c " gives "a" and "b|c"; a line with k unescaped bars always gives k+1 fields, and a
    // trailing bar gives an empty last field.
    fields->clear();
    std::string current;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '\\')
        {
            if (i + 1 >= line.size())
            {
                *reason = "a backslash ends the line";
                return false;
            }
            // Consumes the escaped character so that the loop's own increment moves past it.
            const char next = line[++i];
            if (next == '|')
                current += '|';
            else if (next == 'n')
                current += '\n';
            else if (next == '\\')
                current += '\\';
            else
            {
                *reason = std::string("unknown escape \\") + next;
                return false;
            }
        }
        else if (c == '|')
        {
            fields->push_back(trim(current));
            current.clear();
        }
        else
            current += c;
    }
    // The text after the last bar is always a field, even when it is empty.
    fields->push_back(trim(current));
    return true;
}

} // namespace

// Accepts an optional sign followed by one or more digits only: "+42" gives 42, while "-", "" and
// "4 2" are rejected.
bool parseInteger(const std::string& text, int* value)
{
    if (text.empty())
        return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    long long result = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // The range test runs after every digit, so result is at most INT_MAX before it is
        // multiplied by 10 and always fits in long long.
        result = result * 10 + (text[i] - '0');
        if (result > INT_MAX)
            return false;
    }
    *value = int(text[0] == '-' ? -result : result);
    return true;
}

// Runs of spaces or tabs act as one separator and edge whitespace yields nothing: " 3\t 1 " gives
// {"3","1"}, and empty or blank text gives an empty vector.
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string current;
    for (char c : text)
    {
        if (c == ' ' || c == '\t')
        {
            if (!current.empty())
                words.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    if (!current.empty())
        words.push_back(current);
    return words;
}

bool Manifest::load(const std::string& path, std::string* error)
{
    // The file is read in binary so its bytes reach parse unchanged; the '\r' of CRLF endings is
    // removed later by trim.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *error = path + ":0: the manifest cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(path, text.str(), error);
}

bool Manifest::parse(const std::string& path, const std::string& text, std::string* error)
{
    // Clears all state first, so a failed or repeated parse never keeps columns or rows from an
    // earlier one.
    _path = path;
    _columns.clear();
    _rows.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counts every physical line, comments and blanks included, so the numbers in errors and
        // in Row::line match the file.
        ++number;
        const std::string stripped = trim(line);
        // A '#' counts only as the first character after trimming; elsewhere it is ordinary field
        // text.
        if (stripped.empty() || stripped[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::string reason;
        if (!splitFields(stripped, &fields, &reason))
        {
            *error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        // The first line that is neither blank nor a comment becomes the header, and only its
        // fields may not be empty.
        if (_columns.empty())
        {
            for (const std::string& field : fields)
            {
                if (field.empty())
                {
                    *error = path + ":" + std::to_string(number) + ": the header names an empty column";
                    return false;
                }
            }
            _columns = fields;
            continue;
        }
        if (fields.size() != _columns.size())
        {
            *error = path + ":" + std::to_string(number) + ": " + std::to_string(fields.size()) +
                     " fields, the header names " + std::to_string(_columns.size());
            return false;
        }
        _rows.push_back(Row{number, fields});
    }
    // A file holding only blanks and comments fails here, reporting its last line number.
    if (_columns.empty())
    {
        *error = path + ":" + std::to_string(number) + ": no header line";
        return false;
    }
    return true;
}

// Linear search that returns the first match, so if the header repeats a name the later column
// cannot be reached by name.
int Manifest::column(const std::string& name) const
{
    for (size_t i = 0; i < _columns.size(); ++i)
    {
        if (_columns[i] == name)
            return int(i);
    }
    return -1;
}

// Holds references to the manifest and the row, so both must outlive the reader; error may be
// null.
RowReader::RowReader(const Manifest& manifest, const Manifest::Row& row, std::string* error)
    : _manifest(manifest), _row(row), _error(error)
{
}

void RowReader::fail(const std::string& reason)
{
    // Keeps the first fault, because later faults of the same row are often caused by it.
    if (!_ok)
        return;
    _ok = false;
    if (_error)
        *_error = _manifest.path() + ":" + std::to_string(_row.line) + ": " + reason;
}

const std::string& RowReader::text(const char* column)
{
    const int index = _manifest.column(column);
    if (index < 0)
    {
        fail(std::string("the manifest has no column '") + column + "'");
        // Returns the reader's own empty string, so callers always get a valid reference.
        return _empty;
    }
    return _row.fields[size_t(index)];
}

const std::string& RowReader::name(const char* column)
{
    const std::string& value = text(column);
    // Checks for emptiness only when the lookup succeeded and no earlier field failed, so a
    // missing column is not also reported as empty.
    if (_ok && value.empty())
        fail(std::string("'") + column + "' is empty");
    return value;
}

int RowReader::integer(const char* column, int low, int high)
{
    const std::string& value = text(column);
    // Returns 0 after any fault of the row, including one from an earlier field, without parsing.
    if (!_ok)
        return 0;
    int result = 0;
    if (!parseInteger(value, &result))
    {
        fail(std::string("'") + column + "' is not a whole number: '" + value + "'");
        return 0;
    }
    // The bounds are inclusive: with low 1 and high 20, "20" passes and "21" fails.
    if (result < low || result > high)
    {
        fail(std::string("'") + column + "' is " + value + ", outside " + std::to_string(low) +
             " to " + std::to_string(high));
        return 0;
    }
    return result;
}

// Returns the index of the exact, case-sensitive match in words.
int RowReader::choice(const char* column, const std::vector<std::string>& words)
{
    const std::string& value = text(column);
    if (!_ok)
        return 0;
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (words[i] == value)
            return int(i);
    }
    std::string known;
    for (const std::string& word : words)
        known += (known.empty() ? "" : ", ") + word;
    fail(std::string("'") + column + "' is '" + value + "', not one of " + known);
    // Returns 0 on failure, so callers that index their word list with the result stay in range.
    return 0;
}

// For example, "3 1 2" gives {3,1,2}; blank text gives no numbers, which fails only when minimum
// is above 0.
std::vector<int> RowReader::integers(const char* column, std::size_t minimum)
{
    std::vector<int> result;
    const std::string& value = text(column);
    if (!_ok)
        return result;
    for (const std::string& word : splitWords(value))
    {
        int number = 0;
        if (!parseInteger(word, &number))
        {
            fail(std::string("'") + column + "' holds '" + word + "', not a whole number");
            // Discards the numbers already parsed, so a failed read returns an empty vector.
            return {};
        }
        result.push_back(number);
    }
    if (result.size() < minimum)
        fail(std::string("'") + column + "' needs at least " + std::to_string(minimum) + " numbers");
    return result;
}

} // namespace content
