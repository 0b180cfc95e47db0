/*
 * Implements the share sheet, the store sheet and the counted review pop-up, plus a hint flow
 * built on sharing. tweet first checks the internet probe, then shows a spinner and decodes and
 * halves the optional picture. It presents a sheet whose Post button writes the text and picture
 * under the records path before the callback gets 1, while Cancel gives 0. The review pop-up keeps
 * a per-version counter in user defaults; the counter decides whether the alert appears, and the
 * answers reset it or park it at kReviewAnswered. HintSelector stores the last image path and
 * stage in a static so its alert's answer can share them later.
 */
#include "services/SocialManager.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/AppInfo.h"
#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "foundation/io/AtomicFile.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlaySpinner.h"
#include "overlay/ShellRoot.h"
#include "platform/linux/PngWriter.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "services/ShellEvents.h"
#include "story/UserDefaultAccess.h"
#include "story/WallClock.h"

namespace {

// The probe is a function-local static, so it exists on first use. Left empty, it makes
// isHaveInternet answer true.
std::function<bool()>& internetProbe()
{
    static std::function<bool()> probe;
    return probe;
}

/** RGBA pixels, top row first. */
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
};

/** The file's picture at half its width and height, each pixel the mean of a 2 × 2 box; empty
 *  (logged) when the file cannot be read. */
Picture halfSizePicture(const std::string& path)
{
    Picture half;
    e2d::Image* image = new e2d::Image();
    const bool read = image->initWithImageFile(path);
    e2d::Texture2D::ConvertedPixels rgba;
    if (read)
        rgba = e2d::Texture2D::convertDataToFormat(image->getData(), image->getDataLen(),
                                                    image->getRenderFormat(),
                                                    e2d::Texture2D::PixelFormat::RGBA8888);
    const int width = image->getWidth();
    const int height = image->getHeight();
    // Rejects any picture that is too small to halve, or whose converted buffer holds fewer than
    // width × height × 4 bytes, so the loop below never reads past the buffer. For example, a 5 ×
    // 3 picture needs at least 60 bytes.
    if (!read || rgba.format != e2d::Texture2D::PixelFormat::RGBA8888 || width < 2 || height < 2
        || rgba.length < static_cast<ssize_t>(width) * height * 4)
    {
        e2d::log("share: the picture cannot be read; the text is shared alone");
        image->release();
        return half;
    }
    // Odd sizes drop their last column or row: a 5 × 3 picture becomes 2 × 1.
    half.width = width / 2;
    half.height = height / 2;
    half.rgba.resize(static_cast<size_t>(half.width) * half.height * 4);
    const std::uint8_t* in = rgba.data;
    for (int y = 0; y < half.height; ++y)
    {
        for (int x = 0; x < half.width; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                // row0 is byte c of the top-left pixel of the 2 × 2 box, and row1 is the same byte
                // one source row lower. Adding 4 steps to the right-hand pixel of each row.
                const size_t row0 = (static_cast<size_t>(2 * y) * width + 2 * x) * 4 + c;
                const size_t row1 = row0 + static_cast<size_t>(width) * 4;
                const unsigned sum = in[row0] + in[row0 + 4] + in[row1] + in[row1 + 4];
                // Adding 2 before dividing rounds to the nearest value. For example, 10, 10, 11
                // and 11 sum to 42, and (42 + 2) / 4 = 11, so a mean of 10.5 rounds up.
                half.rgba[(static_cast<size_t>(y) * half.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    image->release();
    return half;
}

/** A view showing the picture, at most 288 × 240 points. */
OverlayView* previewOf(const Picture& picture)
{
    // An empty picture gives no body view; this happens when there is no path or the read failed.
    if (picture.empty())
        return nullptr;
    e2d::Texture2D* texture = new e2d::Texture2D();
    const bool made = texture->initWithData(
        picture.rgba.data(), static_cast<ssize_t>(picture.rgba.size()),
        e2d::Texture2D::PixelFormat::RGBA8888, picture.width, picture.height,
        e2d::Size(static_cast<float>(picture.width), static_cast<float>(picture.height)));
    e2d::Sprite* sprite = made ? e2d::Sprite::createWithTexture(texture) : nullptr;
    texture->release();
    if (sprite == nullptr)
        return nullptr;
    // The picture is only scaled down, never up, to fit inside 288 × 240. For example, 576 × 360
    // gives min(1, 0.5, 0.667) = 0.5 and a 288 × 180 frame.
    const float scale = std::min({1.0f, 288.0f / picture.width, 240.0f / picture.height});
    const e2d::Size frame(picture.width * scale, picture.height * scale);
    OverlayView* view = OverlayView::create(e2d::Rect(e2d::Vec2::ZERO, frame));
    // A texture's size in points is its pixels over the content scale (two pixels a point in
    // the game), not its pixels: the sprite is stretched to the frame from the size it has.
    const e2d::Size drawn = sprite->getContentSize();
    sprite->setAnchorPoint(e2d::Vec2::ZERO);
    // Each axis is scaled from the sprite's content size to the frame, so the content scale
    // cancels out.
    sprite->setScale(frame.width / drawn.width, frame.height / drawn.height);
    view->addChild(sprite);
    return view;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

/** Writes the shared text (and picture) as shares/<UTC time>-<n>.txt (and .png). */
void writeShare(const std::string& text, const Picture& picture)
{
    const std::string stamp = ShellRecords::utcFileStamp(WallClock::now());
    std::string base;
    // Tries suffixes 1, 2, 3 and so on until neither the .txt nor the .png name exists, so two
    // shares with the same stamp do not overwrite each other.
    for (int n = 1;; ++n)
    {
        base = "shares/" + stamp + "-" + std::to_string(n);
        if (!exists(ShellRecords::pathOf(base + ".txt")) && !exists(ShellRecords::pathOf(base + ".png")))
            break;
    }
    ShellRecords::makeParents(ShellRecords::pathOf(base + ".txt"));
    // When the text cannot be written, the picture is not written either.
    if (!e2d::writeFileAtomically(ShellRecords::pathOf(base + ".txt"), text))
    {
        e2d::log("share: cannot write %s.txt", base.c_str());
        return;
    }
    if (!picture.empty())
    {
        std::string error;
        if (!e2d::PngWriter::write(ShellRecords::pathOf(base + ".png"), picture.width,
                                   picture.height, picture.rgba, &error))
        {
            // A share is its text and its picture, or nothing.
            e2d::removeFile(ShellRecords::pathOf(base + ".txt"));
            e2d::log("share: cannot write %s.png: %s; the share is not kept", base.c_str(),
                     error.c_str());
            return;
        }
    }
    e2d::log("share: posted %s", base.c_str());
}

// The key includes the short version, so each new version starts its counter at the default 0 and
// asks again.
std::string reviewCounterKey()
{
    return "reviewPopupCount_" + AppInfo::shortVersion();
}

} // namespace

void SocialManager::launchTwitterWithMessage(const std::string& message, bool isNeedCallback)
{
    // Passing false gives an empty callback, so the sheet's result goes nowhere.
    launchTwitterWithMessage(message, isNeedCallback ? sharePointCallback() : ShareCallback());
}

void SocialManager::launchTwitterWithMessage(const std::string& message, ShareCallback callback)
{
    tweet(message, std::move(callback));
}

void SocialManager::launchTwitterWithImage(const std::string& message,
                                           const std::string& filePath, bool isNeedCallback)
{
    launchTwitterWithImage(message, filePath,
                           isNeedCallback ? sharePointCallback() : ShareCallback());
}

void SocialManager::launchTwitterWithImage(const std::string& message,
                                           const std::string& filePath, ShareCallback callback)
{
    tweet(message, filePath, std::move(callback));
}

SocialManager::ShareCallback SocialManager::sharePointCallback()
{
    // Only Post's result of 1 dispatches; Cancel's 0 is ignored.
    return [](int result) {
        if (result == 1)
            ShellEvents::dispatch(ShellEvents::kSharePoint);
    };
}

void SocialManager::launchTwitter(int type, std::int64_t score, const std::string& suffix,
                                  ShareCallback callback)
{
    // Any type other than 1 or 2 gives an empty title, which leaves only the bracketed score. For
    // example, score 120 with suffix "pt" gives "[120pt]" after the title.
    const std::string title = type == 1 ? "ベストスコア" : type == 2 ? "今回の結果" : "";
    const std::string text = title + "[" + std::to_string(score) + suffix + "]";
    tweet(getVelmorTweetText(text), std::move(callback));
}

std::string SocialManager::getVelmorTweetText(const std::string& text)
{
    return text + "\niPhone/iPadゲーム「" + kProductTitle + "」\n"
           + ShellSettings::get().storePageAddress() + "\n#" + kProductTitle
           + " #Velmor #Velmor";
}

void SocialManager::tweet(const std::string& text, ShareCallback callback)
{
    tweet(text, std::string(), std::move(callback));
}

void SocialManager::tweet(const std::string& text, const std::string& imageFilePath,
                          ShareCallback callback)
{
    // With no connection only the alert appears. The callback is never called, so the caller
    // receives no 0.
    if (!isHaveInternet())
    {
        showAlert("ERROR", "Internet error");
        return;
    }
    ShellRoot* root = getVelmorViewController();
    if (root == nullptr || root->getOverlayHost() == nullptr)
    {
        e2d::log("share: no root view for the share sheet");
        return;
    }
    OverlayHost* host = root->getOverlayHost();
    OverlaySpinner* spinner = OverlaySpinner::create();
    spinner->centreIn(e2d::Rect(e2d::Vec2::ZERO, host->getFrame().size));
    host->addSubview(spinner);
    // Retained here and released in the presentation callback after it leaves the host, so the
    // pointer captured there stays valid.
    spinner->retain();

    Picture picture;
    // The picture is decoded and halved before the sheet is built, so the preview and the written
    // .png use the same half-size pixels.
    if (!imageFilePath.empty())
        picture = halfSizePicture(imageFilePath);

    OverlaySheet* sheet = OverlaySheet::create("Twitter");
    sheet->addLine(text);
    sheet->setBodyView(previewOf(picture));
    // Both buttons end the same way: the callback with the result, then the dismissal.
    auto finish = [sheet, callback](int result) {
        sheet->retain();
        if (callback)
            callback(result);
        ShellRoot::dismissFromCurrent(sheet);
        sheet->release();
    };
    sheet->addAnswerButton("Cancel", [finish] { finish(0); });
    // The picture is captured by value, so the pixels stay with the button rather than with this
    // stack frame. The share is written before the callback sees 1.
    sheet->addAnswerButton("Post", [finish, text, picture] {
        writeShare(text, picture);
        finish(1);
    });
    root->presentSheet(sheet, [spinner] {
        spinner->removeFromSuperview();
        spinner->release();
    });
}

void SocialManager::showReview()
{
    ShellRoot* root = getVelmorViewController();
    if (root == nullptr)
    {
        e2d::log("store: no root view for the store sheet");
        return;
    }
    // The button keeps a shared pointer to the delegate, so the delegate lives as long as the
    // button's handler.
    auto delegate = std::make_shared<closeStoreWindow>();
    OverlaySheet* sheet = OverlaySheet::create("App Store");
    sheet->addLine(ShellSettings::get().storePageAddress());
    sheet->addAnswerButton("Close", [delegate, sheet] { delegate->finished(sheet); });
    root->presentSheet(sheet, [] { e2d::log("store: product page shown"); });
}

void closeStoreWindow::finished(OverlayView* sheet)
{
    // Retained so the sheet survives its dismissal until the event has been dispatched.
    sheet->retain();
    ShellRoot::dismissFromCurrent(sheet);
    ShellEvents::dispatch(ShellEvents::kReviewPoint);
    sheet->release();
}

void SocialManager::showReviewPopup()
{
    showReviewPopupWithCount(true);
}

void SocialManager::showReviewPopupWithNoCount()
{
    showReviewPopupWithCount(false);
}

void SocialManager::showReviewPopup(const std::string& title, const std::string& text)
{
    showReviewPopupWithCount(title, text, true);
}

void SocialManager::showReviewPopupWithNoCount(const std::string& title, const std::string& text)
{
    showReviewPopupWithCount(title, text, false);
}

void SocialManager::showReviewPopupWithCount(bool count)
{
    showReviewPopupWithCount("新記録おめでとうございます！",
                             "\nもしよかったら\nレビューを書いてもらえますか？", count);
}

void SocialManager::showReviewPopupWithCount(const std::string& title, const std::string& text,
                                             bool count)
{
    // When count is set, the counter-gated path is used. Otherwise the alert appears at once and
    // the counter is left unchanged.
    if (count)
        showReviewPopup(title, text, "キャンセル", "レビューを書く", "二度と表示しない");
    else
        showReviewPopupWithNoCount(title, text, "キャンセル", "レビューを書く", "二度と表示しない");
}

void SocialManager::showReviewPopup(const std::string& title, const std::string& text,
                                    const std::string& cancel, const std::string& ok,
                                    const std::string& ng)
{
    // Each call adds one to the counter, whatever its value. Counters 0 and 1 only count up, 2 to
    // 998 ask, and 999 or more are never asked, so a parked 1111 becomes 1112. Starting from 0,
    // the first pop-up comes on the third call.
    const int counter = getCountReviewPopupUserDefault();
    if (counter >= 2 && counter <= 998)
        showReviewPopupWithNoCount(title, text, cancel, ok, ng);
    setCountReviewPopupUserDefault(counter + 1);
}

void SocialManager::showReviewPopupWithNoCount(const std::string& title, const std::string& text,
                                               const std::string& cancel, const std::string& ok,
                                               const std::string& ng)
{
    auto delegate = std::make_shared<alertForReview>();
    showReviewPopupWithNoCount(
        title, text,
        [delegate](OverlayAlert* alert, int index) { delegate->answer(alert, index); }, cancel, ok,
        ng);
}

void SocialManager::showReviewPopupWithNoCount(const std::string& title, const std::string& text,
                                               std::function<void(OverlayAlert*, int)> delegate,
                                               const std::string& cancel, const std::string& ok,
                                               const std::string& ng)
{
    // The ok and ng buttons follow cancel, and alertForReview treats index 0 as cancel, 1 as ok
    // and 2 as ng.
    OverlayAlert* alert =
        OverlayAlert::create(title, text, cancel, {ok, ng}, kReviewTag, std::move(delegate));
    // When create returns null, nothing is shown and no answer ever comes.
    if (alert != nullptr)
        alert->show();
}

void alertForReview::answer(OverlayAlert* alert, int buttonIndex)
{
    if (alert->getTag() != SocialManager::kReviewTag)
        return;
    if (buttonIndex == 0)
    {
        // Resetting to 0 means two more counted calls pass before it asks again.
        SocialManager::setCountReviewPopupUserDefault(0);
    }
    else if (buttonIndex == 1)
    {
        SocialManager::showReview();
        // 1111 is above 998, so counted calls stop asking, and isEnableShowReviewRequest reports
        // false for this version.
        SocialManager::setCountReviewPopupUserDefault(SocialManager::kReviewAnswered);
    }
    else if (buttonIndex == 2)
    {
        SocialManager::setCountReviewPopupUserDefault(SocialManager::kReviewAnswered);
    }
}

void SocialManager::setCountReviewPopupUserDefault(int count)
{
    UserDefaultAccess::setInt(reviewCounterKey(), count);
}

int SocialManager::getCountReviewPopupUserDefault()
{
    return UserDefaultAccess::getInt(reviewCounterKey(), 0);
}

bool SocialManager::isEnableShowReviewRequest()
{
    // True only below 1000, so a parked 1111 or more reads false.
    return getCountReviewPopupUserDefault() < 1000;
}

void SocialManager::showAlert(const std::string& title, const std::string& text)
{
    OverlayAlert* alert = OverlayAlert::create(title, text, "OK", {});
    if (alert != nullptr)
        alert->show();
}

bool SocialManager::isHaveInternet()
{
    const std::function<bool()>& probe = internetProbe();
    return probe ? probe() : true;
}

void SocialManager::setInternetProbe(std::function<bool()> probe)
{
    internetProbe() = std::move(probe);
}

ShellRoot* SocialManager::getVelmorViewController()
{
    return ShellRoot::current();
}

// Hints

namespace {

struct HintState
{
    std::string imagePath;
    int stage = 0;
};

HintState& hintState()
{
    // There is one state for the whole process, so a second showHintAlert overwrites the first
    // one's path and stage before that one is answered.
    static HintState state;
    return state;
}

} // namespace

void HintSelector::showHintAlert(const std::string& imagePath, int stage)
{
    hintState().imagePath = imagePath;
    hintState().stage = stage;
    OverlayAlert* alert =
        OverlayAlert::create("ヒントをもらう？", "\n＊ステージの初期状態から\nスタートします",
                             "いらない", {"シェアしてもらう"}, kAskTag, &HintSelector::answer);
    if (alert != nullptr)
        alert->show();
}

void HintSelector::showHintDoneAlert()
{
    // The cancel label is empty, leaving only OK, and answer treats this alert as done whatever
    // the index.
    OverlayAlert* alert = OverlayAlert::create("ありがとうございます！", "ヒントを表示しますね",
                                               "", {"OK"}, kDoneTag, &HintSelector::answer);
    if (alert != nullptr)
        alert->show();
}

void HintSelector::answer(OverlayAlert* alert, int buttonIndex)
{
    // On the ask alert, index 1 is the share button, after cancel at 0. On the done alert, any
    // button dispatches.
    if (alert->getTag() == kAskTag && buttonIndex == 1)
        launchShareTwitter();
    else if (alert->getTag() == kDoneTag)
        ShellEvents::dispatch(ShellEvents::kShareDeHint);
}

std::string HintSelector::hintText(int stage)
{
    return std::string("だれかこの問題教えて！！！\niPhone/iPadゲーム「")
           + SocialManager::kProductTitle + " ステージ" + std::to_string(stage) + "」\n"
           + ShellSettings::get().storePageAddress() + " \n #" + SocialManager::kProductTitle
           + " #Velmor";
}

void HintSelector::launchShareTwitter()
{
    // Uses the path and stage stored by the latest showHintAlert. Only a posted share, result 1,
    // leads to the thanks alert.
    SocialManager::tweet(hintText(hintState().stage), hintState().imagePath, [](int result) {
        if (result == 1)
            showHintDoneAlert();
    });
}

void HintSelector::showAlert(const std::string& title, const std::string& text)
{
    SocialManager::showAlert(title, text);
}

bool HintSelector::isHaveInternet()
{
    return SocialManager::isHaveInternet();
}

ShellRoot* HintSelector::getVelmorViewController()
{
    return SocialManager::getVelmorViewController();
}
