#pragma once

/**
 * The shell's answers to the game: engine custom events without user data, dispatched at once
 * through the director's dispatcher on the frame thread.
 */
namespace ShellEvents {

constexpr const char* kSharePoint = "SharePoint";
constexpr const char* kReviewPoint = "ReviewPoint";
constexpr const char* kShareDeHint = "ShareDeHint";

/** Without a director: one log line, nothing dispatched. */
void dispatch(const char* name);

} // namespace ShellEvents
