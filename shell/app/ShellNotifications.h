#pragma once

#include "audio/NotificationCenter.h"

/**
 * The application's notifications, posted by the application controller through the engine's
 * notification centre (e2d::audio::NotificationCenter, which the audio manager observes too).
 */
namespace ShellNotifications {

constexpr const char* kWillResignActive = e2d::audio::kApplicationWillResignActive;
constexpr const char* kDidBecomeActive = e2d::audio::kApplicationDidBecomeActive;
constexpr const char* kWillTerminate = e2d::audio::kApplicationWillTerminate;
/** The system asks for memory back; the desktop has no such source, the controller can post it. */
constexpr const char* kDidReceiveMemoryWarning = "velmor_application_did_receive_memory_warning";

} // namespace ShellNotifications
