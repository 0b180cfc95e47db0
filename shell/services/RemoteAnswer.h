#pragma once

#include <cstddef>
#include <map>
#include <string>

/**
 * One answer of the remote configuration: the top-level fields of a JSON object, read the way
 * the handlers read them. `text` gives "(null)" for a missing or null field, a string as it is,
 * an integer in decimal, true/false as "1"/"0" and a real in its shortest C-locale form;
 * `number` gives 0 for a missing field, an integer as it is, a real truncated, a numeric string
 * read from its leading digits.
 *
 * `parse` is the one way in, and it refuses what a handler must not store: a body that is not
 * JSON, a top level that is not an object, or a known field (see RemoteKeys) that is an array,
 * an object or a number outside 32 bits. Plain data, so a worker thread may make one.
 */
class RemoteAnswer
{
public:
    enum class Kind
    {
        String,
        Integer,
        Real,
        True,
        False,
        Null,
    };

    /** Reads the body; false, with the reason in `reason`, when it must be refused. */
    static bool parse(const char* body, std::size_t size, RemoteAnswer* answer,
                      std::string* reason);

    bool has(const std::string& field) const { return _fields.count(field) != 0; }
    std::string text(const std::string& field) const;
    int number(const std::string& field) const;
    std::size_t size() const { return _fields.size(); }

private:
    struct Field
    {
        Kind kind = Kind::Null;
        std::string string;
        long long integer = 0;
        double real = 0.0;
    };

    std::map<std::string, Field> _fields;
};
