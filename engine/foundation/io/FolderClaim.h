#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace e2d {

/**
 * One process's claim on a folder, so that two processes never write the same files. No file in
 * the folder takes part in it, so nothing planted there, removed or put in a file's place can let
 * a second claim in or keep the first from being made. It rests on one of two marks, which the
 * kernel ends with the process however it ends (a kill -9 included), so a claim is never left
 * behind:
 * - for a folder the process can read, an advisory exclusive lock (flock) on the folder itself,
 *   opened read-only as a folder;
 * - for a folder its user may write but not read (mode 0300), which cannot be opened to be
 *   locked, a listening Unix socket in the abstract namespace, named after the folder's
 *   identity (`folderSocketName`: its device and inode numbers), which only one process at a
 *   time can bind.
 * Each claim takes its own mark and then looks for the other kind's, so one folder runs one
 * claim whoever reads it (a folder of mode 0730 read by its owner and only written by a member
 * of its group, or one whose mode changes between two claims): a claim by socket is refused
 * while /proc/locks lists a flock on the folder; a claim by lock is refused while a process
 * listens on the folder's name that could itself write the folder (root, or by the folder's
 * write bits against the process's ids and groups), since any local user may bind a name: a
 * listener that could not write the folder, or that cannot be judged, is not heeded. The lock
 * table names a file by its file system's device (`lockTableDevice`), which on btrfs is not the
 * subvolume's that stat gives; inode numbers repeat between the subvolumes of one file system,
 * so a lock on another subvolume's file may refuse a claim or be named as a holder, but never
 * lets a second claim in. Two claims made at the same instant may both be refused, and are
 * tried again. Abstract names are separate per network namespace: two processes in different
 * network namespaces do not see each other's socket, so an unreadable folder is not guarded
 * between them. Where the socket cannot be made, an unreadable folder cannot be claimed.
 * A link to the folder is followed: the process reaches the files it writes through that same
 * link, so the claim is on the folder they are in. Both are made close-on-exec, so a program the
 * process starts never inherits them.
 *
 * Earlier versions locked the file `kLockFileName` in the folder instead, and one of them may
 * still run on the folder while this one starts. So a claim also takes that file's lock,
 * creating the file as they did, and is refused while one of them holds it. A `kLockFileName`
 * that is not a regular file, or that cannot be opened, made or locked, plays no part and is
 * left as it is; its content is never read.
 *
 * A held folder is tried again for a while (`Patience::total`) before the claim is refused. A
 * process that was just killed keeps its claim until the kernel has torn it down (its memory
 * first, its files after), which on a busy machine can take longer than that: while the holder
 * is ending (`processIsEnding`), the claim waits on, up to `Patience::ending` more, and says so
 * once in the log. A live holder, or one that cannot be judged, is refused when `total` is spent.
 *
 * Each claim opens the folder anew, so a second claim on a held folder is refused even within
 * the process that holds it. While claimed, the folder is registered as held (`HeldPath`): the
 * process reaches its files through the folder it claimed, and changes none once the folder's
 * path leads elsewhere.
 */
class FolderClaim
{
public:
    static const char* const kLockFileName;

    enum class Result
    {
        /** The folder is this object's until `release`, its destruction or `keepUntilExit`. */
        Claimed,
        /** Another claim held the folder all the time waited; nothing in it was touched. */
        HeldElsewhere,
        /** No claim could be made (the folder cannot be opened, or its file system has no
         *  locks); `error()` tells why. */
        Failed,
    };

    /** How long a held folder is waited for before the claim is refused. */
    struct Patience
    {
        /** The wait for any holder: the sum of the pauses between tries. Zero refuses a live
         *  holder at once. */
        std::chrono::milliseconds total{1500};
        /** The longest further wait for a holder that is ending (killed, exiting or a zombie). */
        std::chrono::milliseconds ending{60000};
        /** One pause between two tries. */
        std::chrono::milliseconds step{25};
        /** Pauses the claim for the given time; the calling thread sleeps when empty. */
        std::function<void(std::chrono::milliseconds)> pause;
        /** Whether the holder (its pid, 0 when unknown) is ending; `processIsEnding` when
         *  empty. */
        std::function<bool(pid_t)> judge;
    };

    FolderClaim() = default;
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    /** Claims the folder (a path to an existing folder, with or without a trailing '/'),
     *  waiting for a held one as `Patience` says. A held claim of this object is released
     *  first. */
    Result claim(const std::string& folder);
    Result claim(const std::string& folder, const Patience& patience);
    /** Claims the folder `make` makes and answers with its path (in `*folder`). A folder that
     *  is gone again before it is claimed (moved away by another hand in between: ENOENT) is
     *  made and claimed again, up to `kMakeTries` times in all, so that a moment's swap of the
     *  folder never leaves the process unclaimed. */
    Result claimMade(const std::function<std::string()>& make, std::string* folder);
    Result claimMade(const std::function<std::string()>& make, std::string* folder,
                     const Patience& patience);
    static constexpr int kMakeTries = 20;
    bool isHeld() const { return _fd >= 0; }
    /** The errno of the last failed claim; 0 after one that worked or was refused. */
    int error() const { return _error; }
    /** Ends the claim now. */
    void release();
    /** Keeps the claim to the end of the process: its descriptors are never closed, so that
     *  what the process writes while it ends (static destructors included) is still covered. */
    void keepUntilExit();

private:
    /** One try, without waiting; when refused, `heldBy` tells the holder. */
    Result tryOnce(const std::string& folder);
    /** The pid of the holder that refused the last try (0 if unknown). */
    pid_t heldBy();
    /** The pid of the process listening on the name of the folder last tried (0 if unknown). */
    pid_t listener();

    int _fd = -1;
    /** The abstract socket bound to the folder's identity, when it could be made. */
    int _socketFd = -1;
    /** The lock file of earlier versions, when it could be locked. */
    int _oldFd = -1;
    int _error = 0;
    pid_t _holder = 0;
    /** The last try was refused by the folder's name, bound elsewhere: its holder is asked for
     *  only when the claim judges it. */
    bool _heldByName = false;
    /** The identity of the folder last tried, and the process found listening on its name in
     *  this claim (0 until asked). */
    dev_t _nameDevice = 0;
    ino_t _nameInode = 0;
    pid_t _listener = 0;
};

/** The name a claim binds in the abstract namespace for the folder of that identity (without
 *  the leading NUL byte that makes it abstract). */
std::string folderSocketName(dev_t device, ino_t inode);

/**
 * Whether the process is ending, so that what it holds will be let go without anyone's help: it
 * is gone, every one of its threads is a zombie or dead (state Z or X) or exiting (PF_EXITING),
 * or a SIGKILL is pending for any of them. A process whose main thread alone has ended
 * (pthread_exit) while others run is live. A pid of 0 or less, or one whose state cannot be read
 * (another user's, behind a hidden /proc), counts as live.
 */
bool processIsEnding(pid_t pid);

/** The device /proc/locks names a file by, from the texts of /proc/self/fdinfo/<fd> for a
 *  descriptor of it and of /proc/self/mountinfo: the device of the file system of the mount the
 *  descriptor lies on (btrfs gives each subvolume's files a device of their own in stat, while
 *  its lock table and mount table name the file system's). `statDevice`, the file's own as stat
 *  gives it, when the mount is not found in them. */
dev_t lockTableDevice(const std::string& fdinfo, const std::string& mountInfo, dev_t statDevice);

/** Whether the text of /proc/locks lists a flock held on the file of that device (as
 *  `lockTableDevice` gives it) and inode, and the pid it names in `*holder` (0 when none). */
bool flockListedIn(const std::string& locks, dev_t device, ino_t inode, pid_t* holder);

/** The judgement of `processIsEnding` on one thread, by the text of its /proc stat and status
 *  files; false when `stat` cannot be understood. */
bool procTextsSayEnding(const std::string& stat, const std::string& status);

/** Whether the process whose /proc/<pid>/status text is given could write a folder of that
 *  mode, owner and group: as root, or by the write bit of the class (owner, group or other) its
 *  file system ids and supplementary groups fall in. False when the ids cannot be read. */
bool procStatusMayWrite(const std::string& status, mode_t mode, uid_t owner, gid_t group);

} // namespace e2d
