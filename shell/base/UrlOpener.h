#pragma once

#include <functional>
#include <string>
#include <vector>

/**
 * Opens a web address with the desktop's browser, the way the phone's "open URL" did. The
 * address comes from remote answers and placeholder pages, so only a plain web address is
 * accepted: "http://" or "https://" followed by a host, no whitespace or control character, at
 * most kMaxLength bytes. It is handed as one argument to `xdg-open`, started with posix_spawnp
 * (never through a shell). A refusal or a failed start costs one log line and nothing else.
 * Main thread.
 */
class UrlOpener
{
public:
    /** Starts a program: the argument vector, program first. True when it started. */
    using Spawner = std::function<bool(const std::vector<std::string>& arguments)>;

    static constexpr std::size_t kMaxLength = 2048;

    /** Whether the address may be opened; `reason` says why not. */
    static bool isAcceptable(const std::string& url, std::string* reason = nullptr);

    /** Opens the address; false (logged) when it is refused or the browser cannot be started. */
    static bool open(const std::string& url);

    /** Replaces the program starter (tests record instead); an empty one restores posix_spawnp. */
    static void setSpawner(Spawner spawner);

private:
    UrlOpener() = delete;
};
