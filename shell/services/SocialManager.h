#pragma once

#include <cstdint>
#include <functional>
#include <string>

class OverlayAlert;
class ShellRoot;

/**
 * Sharing, the store's review sheet and the counted review pop-up.
 *
 * The share sheet (`tweet`) asks the internet probe first ("ERROR" / "Internet error" when it
 * says no), spins while it opens, shows the text and the image shrunk to half its size, and
 * answers 1 for "Post" (the text and the picture are written to shares/<UTC time>-<n>.txt and
 * .png in the data folder) or 0 for "Cancel". The store sheet shows the store page address;
 * "Close" dismisses it and dispatches "ReviewPoint".
 */
class SocialManager
{
public:
    /** The share sheet's result: 1 done, 0 cancelled. */
    using ShareCallback = std::function<void(int result)>;

    static constexpr const char* kProductTitle = "Sunmir！";

    static void launchTwitterWithMessage(const std::string& message, bool isNeedCallback);
    static void launchTwitterWithMessage(const std::string& message, ShareCallback callback);
    static void launchTwitterWithImage(const std::string& message, const std::string& filePath,
                                       bool isNeedCallback);
    static void launchTwitterWithImage(const std::string& message, const std::string& filePath,
                                       ShareCallback callback);
    /** The score share: "ベストスコア" (type 1) or "今回の結果" (type 2) before
     *  "[<score><suffix>]", in the share-text template. */
    static void launchTwitter(int type, std::int64_t score, const std::string& suffix,
                              ShareCallback callback = nullptr);
    /** Four lines: the text; "iPhone/iPadゲーム「Sunmir！」"; the store page; the hashtags. */
    static std::string getVelmorTweetText(const std::string& text);
    static void tweet(const std::string& text, ShareCallback callback);
    /** An image that cannot be read gives an empty preview; the text is shared alone. */
    static void tweet(const std::string& text, const std::string& imageFilePath,
                      ShareCallback callback);
    /** Dispatches "SharePoint" for a result of 1. */
    static ShareCallback sharePointCallback();

    /** The store's product sheet of the application. */
    static void showReview();

    // The counted review pop-up.
    static void showReviewPopup();
    static void showReviewPopupWithNoCount();
    static void showReviewPopup(const std::string& title, const std::string& text);
    static void showReviewPopupWithNoCount(const std::string& title, const std::string& text);
    static void showReviewPopupWithCount(bool count);
    static void showReviewPopupWithCount(const std::string& title, const std::string& text,
                                         bool count);
    /** Asks only while 2 ≤ counter ≤ 998; the counter goes up by one in every case. */
    static void showReviewPopup(const std::string& title, const std::string& text,
                                const std::string& cancel, const std::string& ok,
                                const std::string& ng);
    static void showReviewPopupWithNoCount(const std::string& title, const std::string& text,
                                           const std::string& cancel, const std::string& ok,
                                           const std::string& ng);
    /** The alert itself (tag 123) with the given answer handler. */
    static void showReviewPopupWithNoCount(const std::string& title, const std::string& text,
                                           std::function<void(OverlayAlert*, int)> delegate,
                                           const std::string& cancel, const std::string& ok,
                                           const std::string& ng);

    /** The counter under "reviewPopupCount_<short version>"; 1111 means "do not ask again". */
    static void setCountReviewPopupUserDefault(int count);
    static int getCountReviewPopupUserDefault();
    static bool isEnableShowReviewRequest();

    /** An alert with one "OK" button. */
    static void showAlert(const std::string& title, const std::string& text);
    static bool isHaveInternet();
    /** Replaces the internet probe (the default says yes: a share stays on this machine); an
     *  empty function restores the default. */
    static void setInternetProbe(std::function<bool()> probe);
    static ShellRoot* getVelmorViewController();

    static constexpr int kReviewTag = 123;
    static constexpr int kReviewAnswered = 1111;

private:
    SocialManager() = delete;
};

/** The answers of the review pop-up (tag 123): cancel restarts the count, "write a review"
 *  opens the store sheet, both it and "never" stop the asking for this version. */
class alertForReview
{
public:
    void answer(OverlayAlert* alert, int buttonIndex);
};

/** The store sheet's delegate: when it finishes, the root dismisses the sheet and
 *  "ReviewPoint" is dispatched. */
class closeStoreWindow
{
public:
    void finished(class OverlayView* sheet);
};

/** A hint for a share of a stage picture. */
class HintSelector
{
public:
    static constexpr int kAskTag = 5963;
    static constexpr int kDoneTag = 8929;

    /** Keeps the path and stage; asks with the alert of tag 5963. */
    static void showHintAlert(const std::string& imagePath, int stage);
    /** The thanks alert (tag 8929), whose closing dispatches "ShareDeHint". */
    static void showHintDoneAlert();
    /** The share sheet with the kept picture and the hint text. */
    static void launchShareTwitter();
    /** Four lines: the plea; the game and stage; the store page and a space; the hashtags. */
    static std::string hintText(int stage);
    static void answer(OverlayAlert* alert, int buttonIndex);

    static void showAlert(const std::string& title, const std::string& text);
    static bool isHaveInternet();
    static ShellRoot* getVelmorViewController();

private:
    HintSelector() = delete;
};
