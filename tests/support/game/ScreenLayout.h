#pragma once

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "PackManifests.h"
#include "foundation/math/Rect.h"
#include "support/RgbaPicture.h"
#include "support/game/PictureText.h"

namespace e2d {
class Node;
class Sprite;
class Texture2D;
} // namespace e2d

namespace e2d_test {

/**
 * What the pack's pictures are, as a look at a screen needs it: each sheet frame's kind and
 * caption (the manifest's rows), which frame or picture file a sprite shows, the pixels of
 * both, and whether a frame prints its own file name.
 */
class PackPictures
{
public:
    /** `packRoot`: the pack's folder, which holds the sheets where the pack lays them out;
     *  `frames`: the sheets' frames (names without ".png"); `pictureFiles`: the pictures that are
     *  files of their own (the names the game loads them with, their kinds and captions);
     *  `fontFile`: the face the pack prints its words with; `placed`: the screens' table, the
     *  pictures whose sizes contentgen holds the manifests to (empty: not known). */
    PackPictures(std::string packRoot, std::vector<content::FrameSpec> frames,
                 std::vector<content::PictureSpec> pictureFiles, const std::string& fontFile,
                 const std::vector<content::ScreenPicture>& placed = {});

    /** The pictures of a pack made from the manifests in `manifestFolder`, its label face found
     *  in `packRoot`; null with `error` when the manifests cannot be read. */
    static std::unique_ptr<PackPictures> fromManifests(const std::string& manifestFolder,
                                                       const std::string& packRoot,
                                                       std::string* error);

    /** The manifest row of a frame (with or without ".png"), or null. */
    const content::FrameSpec* frame(const std::string& name) const;
    /** Whether the frame's picture shows words: its caption, unless it is a background or a
     *  still's thumbnail, whose captions only say what they stand for. */
    bool carriesWords(const std::string& frameName) const;
    /** Whether the screens' table is known and names the frame (with or without ".png") for
     *  some screen. */
    bool knowsPlacing() const { return !_placed.empty(); }
    bool placedByAScreen(const std::string& frameName) const;

    /** The sheet frame ("main_btn_back.png") or picture file the sprite shows, "" when neither
     *  is known. Looked up in the sprite-frame and texture caches as they are now. */
    std::string nameOf(const e2d::Sprite* sprite);
    /** Where the background or still the sprite shows writes its caption, in its pixels, with
     *  the caption; an empty box for any other sprite. */
    PixelBox captionOf(const e2d::Sprite* sprite, std::string* caption);
    /** The pixels the sprite draws from (the frame's part of its sheet), or null. */
    const RgbaPicture* pixelsOf(const e2d::Sprite* sprite);

    /** Where the sheet frame the sprite shows prints its own file name, or an empty box. */
    PixelBox fileNameIn(const e2d::Sprite* sprite);

    /** Forgets what it found in the caches (a screen change may have reloaded textures). */
    void refresh();

private:
    std::string _root;
    std::vector<content::FrameSpec> _frames;
    std::vector<content::PictureSpec> _pictureFiles;
    PictureTextFinder _finder;
    std::set<std::string> _placed;
    /** Texture and rect (pixels) of each frame now in the cache; texture of each file. */
    struct Shown
    {
        const e2d::Texture2D* texture;
        e2d::Rect rect;
        std::string name;
        std::string path;
        bool isFrame;
    };
    std::vector<Shown> _shown;
    bool _shownKnown = false;

    const Shown* shownOf(const e2d::Sprite* sprite);
    const RgbaPicture* fileOf(const std::string& path);
};

/** One fault the layout check found on a screen. */
struct LayoutFault
{
    /** "off the window", "cut by its view", "covered", "labels overlap", "buttons overlap",
     *  "file name", "not in the screens' table"; against what a screen is for: "not on top",
     *  "not shown", "shows through", "too small", "low contrast", "short of its frame", and
     *  "not read back" when the window's pixels could not be read to judge a contrast. */
    std::string rule;
    /** The screen, the frame size, the nodes (picture or text, path of tags) and the rectangles. */
    std::string message;
    /** The rectangles in question, in design points on the window. */
    std::vector<e2d::Rect> rects;
};

/**
 * What a look expects of the screen it means: the node that is the screen, and what the screen
 * is for, each of which a player must see on it (drawn, not faded, inside the window, and under
 * nothing drawn after it; its own plate or frame, drawn before it, is no cover).
 */
struct ScreenExpectation
{
    /** The screen's node, and how the messages name it (its path). Null: the screen did not
     *  open. */
    e2d::Node* screen = nullptr;
    std::string screenName;
    /** Words shown by the screen: a label whose text holds them, or a picture of words whose
     *  caption does. */
    std::vector<std::string> texts;
    /** Buttons of the screen, however large: by a frame they show ("main_btn_decide.png") or by
     *  words on them ("OK"). */
    std::vector<std::string> buttons;
    /** Pictures of the screen that carry no words of the pack (a help page, a logo), by frame. */
    std::vector<std::string> pictures;
    /** Words of what the screen opens over that stay readable through its dim: anywhere on the
     *  scene, under no picture, and not dimmed away. */
    std::vector<std::string> throughDim;
    /** The screen it stands on (the nearest screen it is a child of) is hidden by it or plainly
     *  dimmed: none of that screen's words shows through. */
    bool hidesOpener = false;
    /** A node that gives a picture its frame (the share sheet's picture view), and how the
     *  messages name it: the pictures drawn inside it fill the frame. */
    struct Framed
    {
        e2d::Node* node = nullptr;
        std::string name;
    };
    std::vector<Framed> framed;
};

/**
 * Looks at what the director draws now (the running scene, then the notification node) the way
 * a player sees it, and reports every place where the screen on top does not read:
 * - a label (a text node, or a picture that is words) or a button that leaves the visible
 *   rectangle, or a line of a scrolled text that leaves its view across the scrolling;
 * - a picture drawn after a label that covers some of the label's letters with its own pixels;
 * - two labels whose letters overlap, two buttons whose touch areas overlap;
 * - a frame of a sheet that prints its own file name;
 * - a frame of a sheet that the screens' table does not name (when the pictures know the table).
 * The screen on top is what was drawn from the last screen layer (a modal layer, the help, an
 * overlay sheet) and after the last picture or colour that covers the whole window; what lies
 * under it is not its own. Buttons that cover most of the window (a backdrop, a tap anywhere to
 * close) and buttons that draw nothing are no buttons to a player's eye and are left out.
 *
 * With an expectation it also holds the screen to what it is for: the screen is on top (shown,
 * and no other screen drawn after it), each text, button and picture it names is seen whole on
 * the window, and, where asked, what it opens over does not show through. A text is named once
 * and held to every rule at every copy of it on the window (each label or picture of words that
 * holds it, not faded out, inside its view and at least partly on the window): a player reads
 * each where it stands; only when no copy is on the window is it missed as a whole. A dim layer or a
 * backdrop drawn after what is expected covers it like any picture; drawn before, it is behind.
 * What it names must also read as a player meets it:
 * - "too small": each text it names is drawn with glyphs at least `kLeastGlyphHeight` design
 *   points high (a label's tallest letter; a label drawn through the system font, the size it
 *   was drawn at, however many lines it wraps to; a picture of words, its rows of ink per line
 *   of its caption; a background's caption, the band it is written in, per line) and each
 *   button it names is at least `kLeastButtonSide` points on its
 *   smaller side where a finger aims at it (its touch area on the window, of that what it
 *   draws; the same reading as whyNotPressable), its own scale and its parents' counted;
 * - "low contrast": each text it names stands out from what is drawn behind its glyphs by at
 *   least `kLeastContrast` (relative luminance of linearised sRGB, (L1 + 0.05) / (L2 + 0.05)).
 *   One reading serves every text: its ink is each pixel at least 16 apart, in some channel,
 *   from what lies behind it there; the ink is judged in squares about a glyph wide, each at
 *   the contrast near the top of its own ink's (the strokes' cores, past soft edges, an outline
 *   or a shadow), and the text stands out by what the squares holding most (half) of its ink
 *   reach: a word over a lighter patch is held to the rest of it. A label is read from the
 *   window as drawn (its colour, opacity and every dim drawn over it included) against the
 *   window drawn once more with every label hidden; a picture of words against its own face
 *   (its commonest colour) as drawn. Words with no ink at all cannot be told from their
 *   background: 1:1. Words of a disabled button (a menu item or control switched off) are
 *   exempt: they are meant to read as out of use, as the guidelines allow for controls that
 *   cannot be used. A window whose pixels cannot be read back fails the look ("not read
 *   back"), naming the texts left unjudged;
 * - the words each button it names draws (its picture of words, a label on it) are held to both
 *   floors above as a named text is, on every button that shows what it is named by and is
 *   seen whole: a player reads each of them;
 * - "short of its frame": the pictures drawn in each node it names as a frame fill that frame.
 * The window drawn with its labels hidden is the only extra render, one a look and only when the
 * look names texts; it does not move the clock, and the screen is drawn again afterwards as it
 * was, so that a caller reading the window still finds it.
 */
class ScreenLayoutCheck
{
public:
    enum class Role
    {
        Plain,
        /** A screen of its own over what was drawn before it. */
        Screen,
        /** Takes taps on its box (a menu item takes them on its box too). */
        Button,
    };
    /** Says what a node is beyond what the check knows itself (menu items, modal layers, the
     *  help): the shell's overlays, for instance. */
    using Roles = std::function<Role(e2d::Node*)>;

    explicit ScreenLayoutCheck(PackPictures& pictures, Roles roles = nullptr);

    /** The faults of the screen on top; `screen` names it in the messages. With `expected`,
     *  the faults against what the screen is for too. */
    std::vector<LayoutFault> check(const std::string& screen, const ScreenExpectation* expected = nullptr);

    /** One fault a line. */
    static std::string describe(const std::vector<LayoutFault>& faults);

    /** The least glyph height of a text a player is to read, in design points (the canvas is
     *  320 × 568 points, a phone's screen in its own points): see ScreenLayout.cpp for why. */
    static const float kLeastGlyphHeight;
    /** The least smaller side of a button a player is to press, in design points. */
    static const float kLeastButtonSide;
    /** The least contrast of a text with what lies behind it. */
    static const float kLeastContrast;

    /** Where a finger aims at the node, as at a button a look names (its box on the window, and
     *  of that what it draws), its scale and its parents' counted: why a finger cannot press it
     *  (too small, or not on the window), or "" when it can. */
    static std::string whyNotPressable(e2d::Node* node);

private:
    PackPictures& _pictures;
    Roles _roles;
};

} // namespace e2d_test
