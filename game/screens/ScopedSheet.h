#pragma once

/**
 * A sprite sheet read for as long as its owner lives: loaded when made; when gone, the cache
 * is told to forget that it read the sheet (its frames stay until the cache is purged), so the
 * next screen that needs it reads it again.
 */
class ScopedSheet
{
public:
    explicit ScopedSheet(const char* sheet);
    ~ScopedSheet();
    ScopedSheet(const ScopedSheet&) = delete;
    ScopedSheet& operator=(const ScopedSheet&) = delete;

private:
    const char* _sheet;
};
