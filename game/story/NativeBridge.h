#pragma once

/**
 * How the game reaches the shell: screen changes (which lay out the ads), sharing, the review
 * prompt, analytics and local notifications. Every call goes to the installed `BridgeBackend`;
 * a null text is refused with one log line. Answers come back as engine custom events
 * ("SharePoint", "ReviewPoint"). Main thread only.
 */
namespace NativeBridge {

/** Scene ids the screens report. */
enum SceneId
{
    kSceneCommon = 0,
    kSceneTitle = 1,
    kSceneChapterEnd = 2,
    kSceneHelp = 3,
    kSceneFullScreen = 4,
    kSceneLoading = 5,
    kSceneEnlargedStill = 99,
};

void setScene(int sceneId);
void tweetMessage(const char* text, bool needCallback);
void tweetImage(const char* text, const char* imagePath, bool needCallback);
void showReview();
void reportGameCount(int count, bool isDead);
void reportEvent(const char* eventName);
void showLocalNotification(const char* message, long seconds, const char* label);
void cancelLocalNotification(const char* label);

} // namespace NativeBridge
