#pragma once

#include <string>
#include <vector>

namespace e2d {

class Image;

/**
 * Decodes image files before anything asks for them. A launch starts the pictures its first
 * screen needs on worker threads while the window and the GL driver come up; the texture cache
 * takes each decoded picture when it makes the texture, waiting only for what is still decoding.
 *
 * Calls belong to one thread (the frame thread, or the launch before it). The workers only read
 * and decode the files named by full path; what is never taken is dropped at exit.
 */
class ImageDecodeAhead
{
public:
    /** Starts decoding the files (full paths) not held yet, on at most one worker per processor. */
    static void start(const std::vector<std::string>& fullPaths);

    /** Whether the file was started and its picture not taken yet. */
    static bool holds(const std::string& fullPath);

    /** The decoded picture of a started file, waited for while it decodes, the reference the
     *  caller's; null when the file was not started, was taken already, or does not decode. */
    static Image* take(const std::string& fullPath);

    /** Waits for the workers and drops every picture not taken. */
    static void discard();
};

} // namespace e2d
