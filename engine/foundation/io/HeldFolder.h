#pragma once

#include <cerrno>
#include <string>

namespace e2d {

/**
 * The folders this process holds (`FolderClaim` registers each one it claims) and how a file
 * below one is reached. A game keeps its files by path, and a path can come to lead elsewhere
 * while the game runs: its folder removed, renamed, replaced by a copy, or a link to it pointed
 * at another. A second game may then claim and fill the folder found at the path. So a file
 * below a held folder is reached through the descriptor of the folder that was claimed, never
 * through the path again: a read or a change (a file written, renamed, removed or made) lands
 * only in the claimed folder, wherever it went. A change is made only while the path still
 * leads to that folder, else it fails with `kFolderMoved`; that is asked just before the change
 * (and a write asks again before its rename), so a move in the very instant of a change can
 * still let that one change land in the claimed folder where it went. When no descriptor is
 * free to reach the held folder with, the file is not reached at all (the read or change fails
 * with that errno, EMFILE as a rule): the path never stands in for the folder.
 * A path below no held folder is reached as it is.
 */

/** The errno of a change refused because the held folder is no longer where it was claimed. */
constexpr int kFolderMoved = ESTALE;

/** A path, as the system calls of the file layer reach it: `dir()` and `name()` for the *at()
 *  calls. Opening the held folder's descriptor anew is not needed: a copy of it is kept for the
 *  object's lifetime, so a claim released meanwhile on another thread cannot pull it away. */
class HeldPath
{
public:
    explicit HeldPath(const std::string& path);
    ~HeldPath();
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    /** The held folder's descriptor, or AT_FDCWD for a path below no held folder. */
    int dir() const { return _dir; }
    /** The path below the held folder ("." for the folder itself), or the whole path. */
    const std::string& name() const { return _name; }
    /** The folder part of `name()` ("." when it has none): where a write's temporary file goes
     *  and which folder its rename changes. */
    std::string folderName() const;
    /** Whether the path lies below a folder this process holds. */
    bool isHeld() const { return _held; }
    /** 0 when the path can be reached; else the errno of the copy of the held folder's
     *  descriptor that failed (EMFILE when none is free), and `dir()` is then -1, which no
     *  system call takes for a folder. */
    int reachable() const { return _error; }
    /** 0 when a change may be made: the path lies below no held folder, or the held folder's
     *  path still leads to it; else `kFolderMoved`, or the errno of `reachable()`. Asked again
     *  before every change. */
    int changeable() const;

private:
    int _dir;
    int _own = -1;
    int _error = 0;
    bool _held = false;
    std::string _name;
    std::string _heldPath;
};

/** Registers a folder as held (`folder` as it was claimed, `fd` its open descriptor, owned by
 *  the caller and kept open while registered). */
void holdFolder(const std::string& folder, int fd);
/** Ends the registration made with that descriptor. */
void releaseHeldFolder(int fd);
/** Whether the folder (with or without a trailing '/') is one this process holds. */
bool isHeldFolder(const std::string& folder);

} // namespace e2d
