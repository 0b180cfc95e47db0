#pragma once

#include <string>
#include <vector>

namespace content {

/**
 * One manifest table: a text file of rows whose fields are separated by '|'. Blank lines and
 * lines starting with '#' are skipped; the first other line names the columns. Fields are
 * trimmed of spaces and tabs; inside a field "\n" stands for a line break and "\|" for a bar.
 */
class Manifest
{
public:
    struct Row
    {
        int line = 0;
        std::vector<std::string> fields;
    };

    /** Reads and splits the file; false with "file:line: reason" in `error` when the file cannot
     *  be read, has no header, or a row has another number of fields than the header. */
    bool load(const std::string& path, std::string* error);
    /** The same from text, `path` naming it in errors. */
    bool parse(const std::string& path, const std::string& text, std::string* error);

    const std::string& path() const { return _path; }
    const std::vector<std::string>& columns() const { return _columns; }
    const std::vector<Row>& rows() const { return _rows; }

    /** The column's index; -1 when the header has no such column. */
    int column(const std::string& name) const;

private:
    std::string _path;
    std::vector<std::string> _columns;
    std::vector<Row> _rows;
};

/**
 * Reads the typed fields of one row and remembers the first fault as "file:line: reason", so a
 * row is read field by field and judged once.
 */
class RowReader
{
public:
    RowReader(const Manifest& manifest, const Manifest::Row& row, std::string* error);

    const std::string& text(const char* column);
    /** A text that must not be empty. */
    const std::string& name(const char* column);
    /** A whole decimal number (optional sign) within [low, high]. */
    int integer(const char* column, int low, int high);
    /** One of the given words; its index. */
    int choice(const char* column, const std::vector<std::string>& words);
    /** Space-separated whole numbers, at least `minimum` of them. */
    std::vector<int> integers(const char* column, std::size_t minimum);

    /** Records a fault of this row unless one is recorded already. */
    void fail(const std::string& reason);
    bool ok() const { return _ok; }
    int line() const { return _row.line; }

private:
    const Manifest& _manifest;
    const Manifest::Row& _row;
    std::string* _error;
    bool _ok = true;
    std::string _empty;
};

/** Parses a whole decimal number; false when the text is anything else or out of int's range. */
bool parseInteger(const std::string& text, int* value);

/** Splits at runs of spaces. */
std::vector<std::string> splitWords(const std::string& text);

} // namespace content
