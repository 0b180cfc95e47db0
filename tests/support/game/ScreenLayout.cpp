#include "support/game/ScreenLayout.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "PackLayout.h"
#include "PictureProbe.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "ui/controls/ScrollView.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "screens/HelpLayer.h"
#include "screens/ModalLayer.h"
#include "support/game/GameWorld.h"
#include "text/Label.h"
#include "text/LabelTextFormatter.h"
#include "ui/controls/Control.h"

namespace e2d_test {

namespace {

/** Less than this (design points) is the rounding of a layout, not an overlap. */
constexpr float kSlack = 0.5f;
/** A pixel with at least this alpha is drawn. */
constexpr int kOpaque = 32;
/** Pixels of a picture over a label that count as covering it (a couple of them are edges). */
constexpr int kCoveringPixels = 4;
/** A layer or picture at least this opaque over the whole window hides what lies under it. */
constexpr float kCoverOpacity = 0.45f;
/** A button whose touch area is at least this share of the window is a backdrop (a picture
 *  as wide as the game's column on a wider window is one too). */
constexpr float kBackdropShare = 0.5f;
/** Dim layers and pictures drawn over a point that together take this much of its light away
 *  dim it plainly: what lies there no longer reads as part of the screen. */
constexpr float kPlainDim = 0.85f;
/** A letter (or a picture of words) shows through when this share of its points is not plainly
 *  dimmed: a word partly hidden still reads. */
constexpr float kShowingShare = 0.25f;
/** A node drawn at this opacity or less adds nothing a player sees: it draws no part of a
 *  button and dims nothing under it. */
constexpr float kNoLight = 0.02f;
/** Under this opacity a node is faded out: it is not read, not pressed and covers nothing. */
constexpr float kFadedOut = 0.05f;

std::string withoutPng(const std::string& name)
{
    const std::string png = ".png";
    return name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0
               ? name.substr(0, name.size() - png.size())
               : name;
}

e2d::Rect intersection(const e2d::Rect& a, const e2d::Rect& b)
{
    const float x0 = std::max(a.getMinX(), b.getMinX());
    const float y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y1 = std::min(a.getMaxY(), b.getMaxY());
    return x1 > x0 && y1 > y0 ? e2d::Rect(x0, y0, x1 - x0, y1 - y0) : e2d::Rect();
}

bool overlaps(const e2d::Rect& a, const e2d::Rect& b)
{
    const e2d::Rect both = intersection(a, b);
    return both.size.width > kSlack && both.size.height > kSlack;
}

e2d::Rect unite(const e2d::Rect& a, const e2d::Rect& b)
{
    if (a.size.width <= 0 && a.size.height <= 0)
        return b;
    const float x0 = std::min(a.getMinX(), b.getMinX());
    const float y0 = std::min(a.getMinY(), b.getMinY());
    const float x1 = std::max(a.getMaxX(), b.getMaxX());
    const float y1 = std::max(a.getMaxY(), b.getMaxY());
    return e2d::Rect(x0, y0, x1 - x0, y1 - y0);
}

std::string rectText(const e2d::Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f × %.1f)", r.getMinX(), r.getMinY(),
                  r.size.width, r.size.height);
    return text;
}

/** "1/24/10": the tags from the root's child down to the node. */
std::string pathOf(const e2d::Node* node, const e2d::Node* root, const std::string& rootName)
{
    std::vector<int> tags;
    for (const e2d::Node* n = node; n && n != root; n = n->getParent())
        tags.push_back(n->getTag());
    std::string path = rootName;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        path += (path.empty() ? "" : "/") + std::to_string(*it);
    return path.empty() ? "(root)" : path;
}

/** "Scale9Sprite" of "<Scale9Sprite | Tag = 3>". */
std::string classOf(const e2d::Node* node)
{
    if (!node)
        return "nothing";
    const std::string description = node->getDescription();
    if (description.empty() || description[0] != '<')
        return description;
    const size_t end = description.find_first_of(" |>", 1);
    return description.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

std::string shortText(const std::string& text)
{
    std::string out;
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && ++characters > 24)
        {
            out += "…";
            break;
        }
        out += c == '\n' ? std::string(" / ") : std::string(1, text[i]);
    }
    return out;
}

} // namespace

// ---- PackPictures ----

PackPictures::PackPictures(std::string packRoot, std::vector<content::FrameSpec> frames,
                           std::vector<content::PictureSpec> pictureFiles, const std::string& fontFile,
                           const std::vector<content::ScreenPicture>& placed)
    : _root(std::move(packRoot)), _frames(std::move(frames)), _pictureFiles(std::move(pictureFiles)), _finder(fontFile)
{
    for (const content::ScreenPicture& p : placed)
        _placed.insert(withoutPng(p.picture));
}

std::unique_ptr<PackPictures> PackPictures::fromManifests(const std::string& manifestFolder,
                                                          const std::string& packRoot, std::string* error)
{
    content::PackManifests manifests;
    if (!manifests.load(manifestFolder, error))
        return nullptr;
    // The face every caption of the pack is written with: the one the labels' fonts copy.
    std::string face;
    for (const content::FontSpec& f : manifests.fonts)
    {
        if (f.kind == "copy" && face.empty())
            face = packRoot + "/" + content::layout::font(f.file);
    }
    auto pictures = std::unique_ptr<PackPictures>(new PackPictures(packRoot, manifests.frames, manifests.pictures, face, manifests.screens));
    if (!pictures->_finder.ready())
    {
        *error = pictures->_finder.error();
        return nullptr;
    }
    return pictures;
}

const content::FrameSpec* PackPictures::frame(const std::string& name) const
{
    const std::string bare = withoutPng(name);
    for (const content::FrameSpec& f : _frames)
    {
        if (f.name == bare)
            return &f;
    }
    return nullptr;
}

bool PackPictures::carriesWords(const std::string& frameName) const
{
    const content::FrameSpec* f = frame(frameName);
    return f && !f->caption.empty() && f->kind != "back" && f->kind != "thumbnail";
}

bool PackPictures::placedByAScreen(const std::string& frameName) const
{
    return _placed.count(withoutPng(frameName)) > 0;
}

void PackPictures::refresh()
{
    _shown.clear();
    _shownKnown = false;
}

const PackPictures::Shown* PackPictures::shownOf(const e2d::Sprite* sprite)
{
    if (!sprite || !sprite->getTexture())
        return nullptr;
    if (!_shownKnown)
    {
        _shownKnown = true;
        e2d::SpriteFrameCache* frames = e2d::SpriteFrameCache::getInstance();
        for (const content::FrameSpec& f : _frames)
        {
            if (e2d::SpriteFrame* shown = frames->getSpriteFrameByName(f.name + ".png"))
                _shown.push_back(Shown{shown->getTexture(), shown->getRectInPixels(), f.name + ".png",
                                       _root + "/" + content::layout::sheetTexture(f.sheet), true});
        }
        e2d::FileUtils* files = e2d::FileUtils::getInstance();
        e2d::TextureCache* textures = e2d::Director::getInstance()->getTextureCache();
        for (const content::PictureSpec& file : _pictureFiles)
        {
            const std::string path = files->fullPathForFilename(file.file);
            if (!path.empty())
            {
                if (e2d::Texture2D* texture = textures->getTextureForKey(path))
                    _shown.push_back(Shown{texture, e2d::Rect(), file.file, path, false});
            }
        }
    }
    const float scale = e2d::Director::getInstance()->getContentScaleFactor();
    const e2d::Rect& r = sprite->getTextureRect();
    const e2d::Rect pixels(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale);
    for (const Shown& s : _shown)
    {
        if (s.texture != sprite->getTexture())
            continue;
        if (!s.isFrame)
            return &s;
        if (std::fabs(s.rect.origin.x - pixels.origin.x) < 1.0f && std::fabs(s.rect.origin.y - pixels.origin.y) < 1.0f &&
            std::fabs(s.rect.size.width - pixels.size.width) < 1.0f &&
            std::fabs(s.rect.size.height - pixels.size.height) < 1.0f)
            return &s;
    }
    return nullptr;
}

std::string PackPictures::nameOf(const e2d::Sprite* sprite)
{
    const Shown* s = shownOf(sprite);
    return s ? s->name : std::string();
}

namespace {

/** Pictures read and names looked for, kept for the whole run: every test of a program looks at
 *  the same pack, and reading a sheet or looking for a name is the slow part of a look. A file is
 *  known by its path, size and time, so a file written again is read again. */
struct PictureStore
{
    std::map<std::string, std::unique_ptr<RgbaPicture>> files;
    std::map<std::string, std::unique_ptr<RgbaPicture>> parts;
    std::map<std::string, PixelBox> names;

    static PictureStore& get()
    {
        static PictureStore store;
        return store;
    }
};

std::string fileKey(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return path;
    return path + "|" + std::to_string(static_cast<long long>(info.st_size)) + "|" +
           std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

std::string partKey(const std::string& path, const e2d::Rect& r)
{
    return fileKey(path) + "|" + std::to_string(std::lround(r.origin.x)) + "," +
           std::to_string(std::lround(r.origin.y)) + "," + std::to_string(std::lround(r.size.width)) + "," +
           std::to_string(std::lround(r.size.height));
}

} // namespace

const RgbaPicture* PackPictures::fileOf(const std::string& path)
{
    auto& files = PictureStore::get().files;
    const std::string key = fileKey(path);
    auto it = files.find(key);
    if (it == files.end())
    {
        std::unique_ptr<RgbaPicture> picture(new RgbaPicture());
        if (!picture->load(path))
            picture.reset();
        it = files.emplace(key, std::move(picture)).first;
    }
    return it->second.get();
}

const RgbaPicture* PackPictures::pixelsOf(const e2d::Sprite* sprite)
{
    const Shown* s = shownOf(sprite);
    if (!s)
        return nullptr;
    if (!s->isFrame)
        return fileOf(s->path);
    auto& parts = PictureStore::get().parts;
    const std::string key = partKey(s->path, s->rect);
    auto it = parts.find(key);
    if (it == parts.end())
    {
        std::unique_ptr<RgbaPicture> part;
        if (const RgbaPicture* whole = fileOf(s->path))
            part.reset(new RgbaPicture(whole->crop(int(std::lround(s->rect.origin.x)), int(std::lround(s->rect.origin.y)),
                                                   int(std::lround(s->rect.size.width)),
                                                   int(std::lround(s->rect.size.height)))));
        it = parts.emplace(key, std::move(part)).first;
    }
    return it->second.get();
}

PixelBox PackPictures::captionOf(const e2d::Sprite* sprite, std::string* caption)
{
    const Shown* s = shownOf(sprite);
    if (!s)
        return PixelBox();
    if (s->isFrame)
    {
        // A sheet's background writes its caption in the same band.
        const content::FrameSpec* row = frame(s->name);
        const RgbaPicture* pixels = pixelsOf(sprite);
        if (!row || row->kind != "back" || row->caption.empty() || !pixels)
            return PixelBox();
        const content::PixelRect band = content::labelBandOf(pixels->width, pixels->height);
        *caption = row->caption;
        return PixelBox{band.x, band.y, band.width, band.height};
    }
    for (const content::PictureSpec& file : _pictureFiles)
    {
        // Backgrounds and stills write their caption in the pack's label band.
        if (file.file != s->name || file.label.empty() || (file.kind != "background" && file.kind != "still"))
            continue;
        const RgbaPicture* pixels = pixelsOf(sprite);
        if (!pixels)
            return PixelBox();
        const content::PixelRect band = content::labelBandOf(pixels->width, pixels->height);
        *caption = file.label;
        return PixelBox{band.x, band.y, band.width, band.height};
    }
    return PixelBox();
}

PixelBox PackPictures::fileNameIn(const e2d::Sprite* sprite)
{
    const Shown* s = shownOf(sprite);
    const RgbaPicture* pixels = pixelsOf(sprite);
    if (!s || !s->isFrame || !pixels)
        return PixelBox();
    const std::string name = withoutPng(s->name);
    auto& names = PictureStore::get().names;
    const std::string key = partKey(s->path, s->rect) + "|" + name;
    auto it = names.find(key);
    if (it == names.end())
        it = names.emplace(key, _finder.find(*pixels, name)).first;
    return it->second;
}

// ---- ScreenLayoutCheck ----

namespace {

enum class Kind
{
    Text,
    Words,   // a picture that is words
    Picture,
    Colour,
};

struct Drawn
{
    e2d::Node* node = nullptr;
    Kind kind = Kind::Picture;
    std::string what;  // how the message names it
    std::string text;  // the words it shows: a label's text, a picture's caption
    std::string path;
    std::string frame; // the sheet frame or picture file shown, "" for none
    e2d::Rect box;     // on the window
    /** A label's letters (a word picture's drawn box); on the window. */
    std::vector<e2d::Rect> letters;
    float opacity = 1.0f;
    /** The view that clips it (scrolling on one axis), or none. */
    bool clipped = false;
    e2d::Rect clip;
    bool scrollsVertically = true;
    const RgbaPicture* pixels = nullptr;
    const e2d::Sprite* sprite = nullptr;
    /** A background's caption: off the window as a whole it is not seen, only cut it is wrong. */
    bool caption = false;
    bool flippedX = false;
    bool flippedY = false;
    /** A label drawn whole through a texture: its one letter is the whole text. */
    bool wholeText = false;
};

struct Button
{
    e2d::Node* node = nullptr;
    std::string what;
    std::string path;
    e2d::Rect touch;
    e2d::Rect drawn;
    bool drawsSomething = false;
    size_t order = 0; // the draw index at which it stands
    size_t end = 0;   // the draw index after its own pictures
};

struct Clip
{
    e2d::Rect rect;
    bool vertical = true;
};

/** A box of a picture's pixels (from its top left) on the window. */
e2d::Rect pixelBoxOnWindow(const Drawn& d, const PixelBox& box)
{
    const RgbaPicture& p = *d.pixels;
    const e2d::Size size = d.node->getContentSize();
    float fx0 = float(box.x) / p.width, fx1 = float(box.x + box.width) / p.width;
    float fy0 = 1.0f - float(box.y + box.height) / p.height, fy1 = 1.0f - float(box.y) / p.height;
    if (d.flippedX)
    {
        std::swap(fx0, fx1);
        fx0 = 1.0f - fx0;
        fx1 = 1.0f - fx1;
    }
    if (d.flippedY)
    {
        std::swap(fy0, fy1);
        fy0 = 1.0f - fy0;
        fy1 = 1.0f - fy1;
    }
    return GameWorld::worldRect(d.node, e2d::Rect(fx0 * size.width, fy0 * size.height, (fx1 - fx0) * size.width,
                                       (fy1 - fy0) * size.height));
}

/** The part of a picture's box that its pixels fill. */
e2d::Rect drawnBox(const Drawn& d)
{
    if (!d.pixels || d.pixels->width <= 0)
        return d.box;
    const RgbaPicture& p = *d.pixels;
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y)
    {
        for (int x = 0; x < p.width; ++x)
        {
            if (p.at(x, y)[3] >= kOpaque)
            {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return e2d::Rect();
    return pixelBoxOnWindow(d, PixelBox{x0, y0, x1 + 1 - x0, y1 + 1 - y0});
}

class Walk
{
public:
    /** `pictures` null: pictures are known by their boxes alone (no frame, no pixels). */
    Walk(PackPictures* pictures, const ScreenLayoutCheck::Roles& roles) : _pictures(pictures), _roles(roles) {}

    void visit(e2d::Node* node, const e2d::Node* root, const std::string& rootName)
    {
        _root = root;
        _rootName = rootName;
        walk(node);
    }

    /** Where a node of interest stands in the walk. */
    struct Place
    {
        bool seen = false;
        size_t first = 0; // the draw index at which it begins
        size_t visit = 0; // the order in which it was entered
    };
    struct Entered
    {
        e2d::Node* node;
        std::string path;
        size_t visit;
    };

    /** Records where the node stands when the walk meets it. */
    void watch(const e2d::Node* node)
    {
        if (node)
            _places[node] = Place();
    }
    Place placeOf(const e2d::Node* node) const
    {
        auto it = _places.find(node);
        return it == _places.end() ? Place() : it->second;
    }

    /** The node as a button, whatever it is: its touch area and what it draws. */
    Button asButton(e2d::Node* node)
    {
        _pressed = node;
        visit(node, node->getParent(), "");
        _pressed = nullptr;
        for (const Button& b : buttons)
        {
            if (b.node == node)
                return b;
        }
        Button b;
        b.node = node;
        b.touch = GameWorld::worldBox(node);
        return b;
    }

    std::vector<Drawn> drawn;
    std::vector<Button> buttons;
    /** Every screen met, in the order they were entered. */
    std::vector<Entered> screens;
    /** The draw index at which the last screen layer begins. */
    size_t screenStart = 0;

    ScreenLayoutCheck::Role roleOf(e2d::Node* node) const
    {
        if (node == _pressed)
            return ScreenLayoutCheck::Role::Button;
        if (_roles)
        {
            const ScreenLayoutCheck::Role role = _roles(node);
            if (role != ScreenLayoutCheck::Role::Plain)
                return role;
        }
        // Only a menu asks its items for taps (a toggle's choices are not asked themselves).
        if (dynamic_cast<e2d::MenuItem*>(node) && dynamic_cast<e2d::Menu*>(node->getParent()))
            return ScreenLayoutCheck::Role::Button;
        if (dynamic_cast<ModalLayer*>(node) || dynamic_cast<HelpLayer*>(node))
            return ScreenLayoutCheck::Role::Screen;
        return ScreenLayoutCheck::Role::Plain;
    }

private:
    Drawn base(e2d::Node* node, Kind kind)
    {
        Drawn d;
        d.node = node;
        d.kind = kind;
        d.path = pathOf(node, _root, _rootName);
        d.opacity = node->getDisplayedOpacity() / 255.0f;
        if (!_clips.empty())
        {
            d.clipped = true;
            d.clip = _clips.back().rect;
            d.scrollsVertically = _clips.back().vertical;
        }
        return d;
    }

    void addLabel(e2d::Label* label)
    {
        if (label->getString().empty())
            return;
        label->getContentSize(); // lays it out
        Drawn d = base(label, Kind::Text);
        d.what = "label \"" + shortText(label->getString()) + "\"";
        d.text = label->getString();
        const std::vector<e2d::Label::LetterInfo>& letters = label->getLettersInfo();
        const int shown = std::min<int>(label->getShownLetterCount(), static_cast<int>(letters.size()));
        for (int i = 0; i < shown; ++i)
        {
            const e2d::Label::LetterInfo& letter = letters[static_cast<size_t>(i)];
            if (!letter.def.validDefinition || letter.contentSize.width <= 0 || letter.contentSize.height <= 0)
                continue;
            const e2d::Rect local(letter.position.x, letter.position.y - letter.contentSize.height,
                                  letter.contentSize.width, letter.contentSize.height);
            const e2d::Rect r = GameWorld::worldRect(label, local);
            d.letters.push_back(r);
            d.box = unite(d.box, r);
        }
        if (d.letters.empty())
        {
            // Drawn whole through a texture (the system font): its box is the text's.
            d.box = GameWorld::worldBox(label);
            if (d.box.size.width <= 0 || d.box.size.height <= 0)
                return;
            d.letters.push_back(d.box);
            d.wholeText = true;
        }
        drawn.push_back(d);
    }

    void addSprite(e2d::Sprite* sprite, e2d::Node* asNode)
    {
        const std::string frame = _pictures ? _pictures->nameOf(sprite) : std::string();
        const bool words = !frame.empty() && _pictures->carriesWords(frame);
        Drawn d = base(asNode, words ? Kind::Words : Kind::Picture);
        d.frame = frame;
        d.pixels = _pictures ? _pictures->pixelsOf(sprite) : nullptr;
        d.sprite = sprite;
        d.flippedX = sprite->isFlippedX();
        d.flippedY = sprite->isFlippedY();
        d.box = GameWorld::worldBox(asNode);
        if (d.box.size.width <= 0 || d.box.size.height <= 0)
            return;
        // A frame is named with its manifest row, so that a message leads to the row to mend.
        if (frame.empty())
            d.what = "picture (no frame of the pack; part of " + classOf(asNode->getParent()) + ")";
        else if (const content::FrameSpec* row = _pictures->frame(frame))
            d.what = "picture " + frame + " [" + std::to_string(row->width) + "×" + std::to_string(row->height) +
                     " " + row->kind + (row->caption.empty() ? "" : " \"" + row->caption + "\"") + "]";
        else
            d.what = "picture " + frame;
        if (words)
        {
            d.letters.push_back(drawnBox(d));
            d.text = _pictures->frame(frame)->caption;
        }
        drawn.push_back(d);

        // A background's or still's caption: words on it, drawn with it.
        std::string caption;
        const PixelBox band = _pictures ? _pictures->captionOf(sprite, &caption) : PixelBox();
        if (!band.empty() && d.pixels)
        {
            Drawn words = d;
            words.kind = Kind::Words;
            words.what = "caption \"" + caption + "\" of " + d.what;
            words.text = caption;
            words.caption = true;
            words.pixels = nullptr;
            words.letters.assign(1, pixelBoxOnWindow(d, band));
            words.box = words.letters[0];
            drawn.push_back(words);
        }
    }

    void walk(e2d::Node* node)
    {
        if (!node->isVisible())
            return;
        const size_t visit = _visits++;
        auto watched = _places.find(node);
        if (watched != _places.end())
        {
            watched->second.seen = true;
            watched->second.first = drawn.size();
            watched->second.visit = visit;
        }
        const ScreenLayoutCheck::Role role = roleOf(node);
        if (role == ScreenLayoutCheck::Role::Screen)
        {
            screenStart = drawn.size();
            screens.push_back(Entered{node, pathOf(node, _root, _rootName), visit});
        }
        size_t buttonIndex = 0;
        const size_t firstDrawn = drawn.size();
        if (role == ScreenLayoutCheck::Role::Button)
        {
            Button b;
            b.node = node;
            b.path = pathOf(node, _root, _rootName);
            b.touch = GameWorld::worldBox(node);
            b.order = drawn.size();
            buttonIndex = buttons.size() + 1;
            buttons.push_back(b);
        }
        if (auto* label = dynamic_cast<e2d::Label*>(node))
        {
            addLabel(label);
            return; // its children are its own pages, drawn by it
        }

        auto* scroll = dynamic_cast<e2d::extension::ScrollView*>(node);
        if (scroll && scroll->isClippingToBounds())
            _clips.push_back(Clip{scroll->getViewRect(),
                                  scroll->getDirection() != e2d::extension::ScrollView::Direction::HORIZONTAL});

        node->sortAllChildren();
        const auto& children = node->getChildren();
        ssize_t i = 0;
        for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
            walk(children.at(i));
        if (dynamic_cast<e2d::LayerColor*>(node))
        {
            Drawn d = base(node, Kind::Colour);
            d.what = "colour layer";
            d.box = GameWorld::worldBox(node);
            if (d.box.size.width > 0 && d.box.size.height > 0)
                drawn.push_back(d);
        }
        else if (auto* timer = dynamic_cast<e2d::ProgressTimer*>(node))
        {
            if (timer->getSprite())
                addSprite(timer->getSprite(), node);
        }
        else if (auto* sprite = dynamic_cast<e2d::Sprite*>(node))
            addSprite(sprite, node);
        for (; i < children.size(); ++i)
            walk(children.at(i));

        if (scroll && scroll->isClippingToBounds())
            _clips.pop_back();
        if (buttonIndex > 0)
        {
            Button& b = buttons[buttonIndex - 1];
            b.end = drawn.size();
            for (size_t k = firstDrawn; k < drawn.size(); ++k)
            {
                if (drawn[k].opacity <= kNoLight)
                    continue;
                b.drawn = unite(b.drawn, drawn[k].box);
                b.drawsSomething = true;
                if (b.what.empty() && drawn[k].kind != Kind::Colour)
                    b.what = drawn[k].frame.empty() ? drawn[k].what
                                                    : "button" + drawn[k].what.substr(std::string("picture").size());
            }
            if (b.what.empty())
                b.what = "button";
            for (size_t k = firstDrawn; k < drawn.size(); ++k)
            {
                if (drawn[k].kind == Kind::Text)
                {
                    b.what += " " + drawn[k].what.substr(6); // its caption
                    break;
                }
            }
        }
    }

    PackPictures* _pictures;
    const ScreenLayoutCheck::Roles& _roles;
    const e2d::Node* _pressed = nullptr;
    const e2d::Node* _root = nullptr;
    std::string _rootName;
    std::vector<Clip> _clips;
    std::map<const e2d::Node*, Place> _places;
    size_t _visits = 0;
};

/** What a finger aims at on a button: its touch area on the window, and of that the part it draws
 *  (the whole area where it draws nothing, as a tap catcher). The press floor holds its smaller
 *  side, for the looks' buttons and for every press of a look alike. */
e2d::Rect aimedPart(const Button& b, const e2d::Rect& window)
{
    const e2d::Rect touched = intersection(b.touch, window);
    return b.drawsSomething ? intersection(touched, b.drawn) : touched;
}

float smallerSide(const e2d::Rect& r)
{
    return std::min(r.size.width, r.size.height);
}

/** Pixels of the picture that fall in the rectangle on the window (every pixel of the box for a
 *  picture whose pixels are not known, or a colour). */
int coveringPixels(const Drawn& p, const e2d::Rect& world)
{
    const e2d::Rect both = intersection(p.box, world);
    if (both.size.width <= 0 || both.size.height <= 0)
        return 0;
    if (!p.pixels || p.pixels->width <= 0 || p.kind == Kind::Colour)
        return std::max(1, int(both.size.width * both.size.height));
    // Back into the picture's own space: the node's box, then its pixels.
    const e2d::Vec2 corners[] = {
        p.node->convertToNodeSpace(e2d::Vec2(both.getMinX(), both.getMinY())),
        p.node->convertToNodeSpace(e2d::Vec2(both.getMaxX(), both.getMinY())),
        p.node->convertToNodeSpace(e2d::Vec2(both.getMinX(), both.getMaxY())),
        p.node->convertToNodeSpace(e2d::Vec2(both.getMaxX(), both.getMaxY()))};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const e2d::Vec2& c : corners)
    {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    const e2d::Size size = p.node->getContentSize();
    if (size.width <= 0 || size.height <= 0)
        return 0;
    const RgbaPicture& pic = *p.pixels;
    auto column = [&](float x) {
        float f = x / size.width;
        if (p.flippedX)
            f = 1.0f - f;
        return f * pic.width;
    };
    auto row = [&](float y) {
        float f = 1.0f - y / size.height;
        if (p.flippedY)
            f = 1.0f - f;
        return f * pic.height;
    };
    const int c0 = std::max(0, int(std::floor(std::min(column(x0), column(x1)))));
    const int c1 = std::min(pic.width, int(std::ceil(std::max(column(x0), column(x1)))));
    const int r0 = std::max(0, int(std::floor(std::min(row(y0), row(y1)))));
    const int r1 = std::min(pic.height, int(std::ceil(std::max(row(y0), row(y1)))));
    int count = 0;
    for (int y = r0; y < r1; ++y)
    {
        for (int x = c0; x < c1; ++x)
            count += pic.at(x, y)[3] >= kOpaque ? 1 : 0;
    }
    return count;
}

/** Whether the picture or colour hides everything under it on the window. */
bool coversWindow(const Drawn& d, const e2d::Rect& window)
{
    if (d.kind == Kind::Text || d.opacity < kCoverOpacity)
        return false;
    if (d.box.getMinX() > window.getMinX() + kSlack || d.box.getMinY() > window.getMinY() + kSlack ||
        d.box.getMaxX() < window.getMaxX() - kSlack || d.box.getMaxY() < window.getMaxY() - kSlack)
        return false;
    if (d.kind == Kind::Colour || !d.pixels)
        return true;
    // A picture covers only where it is drawn: look at a grid of its pixels.
    const RgbaPicture& p = *d.pixels;
    for (int gy = 0; gy < 5; ++gy)
    {
        for (int gx = 0; gx < 5; ++gx)
        {
            if (p.at(std::min(p.width - 1, gx * (p.width - 1) / 4), std::min(p.height - 1, gy * (p.height - 1) / 4))[3] < 200)
                return false;
        }
    }
    return true;
}

/** A label a player can see: a text or a picture of words, not faded out. */
bool isLabel(const Drawn& d)
{
    return (d.kind == Kind::Text || d.kind == Kind::Words) && d.opacity >= kFadedOut;
}

/** The letters the player can see: inside the label's view, if a view clips it. */
std::vector<e2d::Rect> visibleLetters(const Drawn& d)
{
    if (!d.clipped)
        return d.letters;
    std::vector<e2d::Rect> out;
    for (const e2d::Rect& l : d.letters)
    {
        const e2d::Rect in = intersection(l, d.clip);
        if (in.size.width > 0 && in.size.height > 0)
            out.push_back(in);
    }
    return out;
}

/** Which pictures drawn from `from` on cover some of the parts (on the window) with their own
 *  pixels: named in `by`, their boxes added to `rects`. Labels drawn over labels are the
 *  overlap rule's, so `labelsToo` false passes them over; `dimsToo` false passes over colour
 *  layers (a dim that words are read through). */
void coverers(const std::vector<Drawn>& drawn, size_t from, const std::vector<e2d::Rect>& parts, bool labelsToo,
              std::string* by, std::vector<e2d::Rect>* rects, bool dimsToo = true)
{
    e2d::Rect all;
    for (const e2d::Rect& part : parts)
        all = unite(all, part);
    for (size_t j = from; j < drawn.size(); ++j)
    {
        const Drawn& p = drawn[j];
        // A background's caption is words on its own picture, which is counted already.
        if (p.kind == Kind::Text || p.caption || (!labelsToo && isLabel(p)) || (!dimsToo && p.kind == Kind::Colour) ||
            p.opacity < kFadedOut || !overlaps(p.box, all))
            continue;
        int pixels = 0;
        e2d::Rect hit;
        for (const e2d::Rect& part : parts)
        {
            const e2d::Rect seen = p.clipped ? intersection(part, p.clip) : part;
            if (!overlaps(p.box, seen))
                continue;
            const int n = coveringPixels(p, seen);
            if (n > 0)
            {
                pixels += n;
                hit = unite(hit, intersection(p.box, seen));
            }
        }
        if (pixels < kCoveringPixels)
            continue;
        *by += std::string(by->empty() ? "" : "; ") + p.what + " (" + p.path + ") " + rectText(p.box) + " over " +
               rectText(hit);
        rects->push_back(p.box);
    }
}

/** The share of its light (0 to 1) that the alpha of the picture gives at a point on the
 *  window inside its box: its own pixel there, or the whole of it for a colour or a picture
 *  whose pixels are not known. */
float alphaAt(const Drawn& p, const e2d::Vec2& point)
{
    if (p.kind == Kind::Colour || !p.pixels || p.pixels->width <= 0 || p.pixels->height <= 0)
        return 1.0f;
    const e2d::Vec2 local = p.node->convertToNodeSpace(point);
    const e2d::Size size = p.node->getContentSize();
    if (size.width <= 0 || size.height <= 0)
        return 0.0f;
    float fx = local.x / size.width;
    float fy = 1.0f - local.y / size.height;
    if (p.flippedX)
        fx = 1.0f - fx;
    if (p.flippedY)
        fy = 1.0f - fy;
    if (fx < 0.0f || fx >= 1.0f || fy < 0.0f || fy >= 1.0f)
        return 0.0f;
    const RgbaPicture& pic = *p.pixels;
    const int x = std::min(pic.width - 1, int(fx * pic.width));
    const int y = std::min(pic.height - 1, int(fy * pic.height));
    return pic.at(x, y)[3] / 255.0f;
}

/** The share of the light of a point drawn at index `at` that what is drawn after it lets
 *  through: each dim layer or picture over the point takes its opacity's share away. */
float transmitted(const std::vector<Drawn>& drawn, size_t at, const e2d::Vec2& point)
{
    float light = 1.0f;
    for (size_t j = at + 1; j < drawn.size() && light > 0.0f; ++j)
    {
        const Drawn& p = drawn[j];
        if (p.kind == Kind::Text || p.caption || p.opacity < kNoLight || !p.box.containsPoint(point) ||
            (p.clipped && !p.clip.containsPoint(point)))
            continue;
        light *= 1.0f - p.opacity * alphaAt(p, point);
    }
    return light;
}

/** Whether `node` is `ancestor` or lies inside it. */
bool inside(const e2d::Node* node, const e2d::Node* ancestor)
{
    for (const e2d::Node* n = node; n; n = n->getParent())
    {
        if (n == ancestor)
            return true;
    }
    return false;
}

/** The node's path as the walk names it: from the running scene, or "overlay/..." from the
 *  shell's overlays. */
std::string pathOnWindow(const e2d::Node* node)
{
    e2d::Director* director = e2d::Director::getInstance();
    const e2d::Node* overlay = director->getNotificationNode();
    if (overlay && inside(node, overlay))
        return pathOf(node, overlay, "overlay");
    return pathOf(node, director->getRunningScene(), "");
}

bool insideWindow(const e2d::Rect& r, const e2d::Rect& window)
{
    return r.getMinX() >= window.getMinX() - kSlack && r.getMaxX() <= window.getMaxX() + kSlack &&
           r.getMinY() >= window.getMinY() - kSlack && r.getMaxY() <= window.getMaxY() + kSlack;
}

// ---- Reading as a player: sizes and contrast ----

/** The window's pixels as drawn (top row first), and where design points fall on them. */
class WindowPixels
{
public:
    /** What the view shows now of the part (design points) of the window: reading a whole
     *  large window is the slow part of a look. */
    static WindowPixels read(const e2d::Rect& part)
    {
        WindowPixels w;
        e2d::GLView* view = e2d::Director::getInstance()->getOpenGLView();
        e2d::E2DEAGLView* eagl = view ? view->getEAGLView() : nullptr;
        if (!eagl)
        {
            w._failure = "there is no view to read";
            return w;
        }
        const e2d::Size frame = view->getFrameSize();
        w._right = int(std::lround(frame.width));
        w._bottom = int(std::lround(frame.height));
        int x0, y0, x1, y1;
        if (!w.pixelsOf(part, &x0, &y0, &x1, &y1))
            return w;
        w._rgba = eagl->readPixels(x0, y0, x1 - x0, y1 - y0);
        if (w._rgba.size() != size_t(x1 - x0) * size_t(y1 - y0) * 4)
        {
            w._failure = "reading back its pixels (" + std::to_string(x0) + ", " + std::to_string(y0) + ", " +
                         std::to_string(x1 - x0) + " × " + std::to_string(y1 - y0) + ") of the " +
                         std::to_string(w._right) + "×" + std::to_string(w._bottom) + " frame gave " +
                         std::to_string(w._rgba.size()) + " bytes";
            w._rgba.clear();
            return w;
        }
        w._left = x0;
        w._top = y0;
        w._right = x1;
        w._bottom = y1;
        return w;
    }

    bool empty() const { return _rgba.empty(); }
    /** Why the pixels could not be read back, "" when they were (or there was nothing to read). */
    const std::string& failure() const { return _failure; }

    /** The pixels [x0, x1) × [y0, y1) (from the top left) whose middles a rectangle of design
     *  points covers, of those read; false when none. */
    bool pixelsOf(const e2d::Rect& r, int* x0, int* y0, int* x1, int* y1) const
    {
        const e2d::Vec2 topLeft = GameWorld::toViewPixels(e2d::Vec2(r.getMinX(), r.getMaxY()));
        const e2d::Vec2 bottomRight = GameWorld::toViewPixels(e2d::Vec2(r.getMaxX(), r.getMinY()));
        *x0 = std::max(_left, int(std::lround(topLeft.x)));
        *x1 = std::min(_right, int(std::lround(bottomRight.x)));
        *y0 = std::max(_top, int(std::lround(topLeft.y)));
        *y1 = std::min(_bottom, int(std::lround(bottomRight.y)));
        return *x1 > *x0 && *y1 > *y0;
    }

    const std::uint8_t* at(int x, int y) const
    {
        return &_rgba[(size_t(y - _top) * size_t(_right - _left) + size_t(x - _left)) * 4];
    }

private:
    /** The pixels read: [left, right) × [top, bottom) of the window. */
    int _left = 0;
    int _top = 0;
    int _right = 0;
    int _bottom = 0;
    std::vector<std::uint8_t> _rgba;
    std::string _failure;
};

/** The relative luminance of a pixel (sRGB), as the accessibility guidelines define it. */
float luminanceOf(const std::uint8_t* rgb)
{
    static const std::vector<float> linear = [] {
        std::vector<float> table(256);
        for (int c = 0; c < 256; ++c)
        {
            const float s = c / 255.0f;
            table[size_t(c)] = s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
        }
        return table;
    }();
    return 0.2126f * linear[rgb[0]] + 0.7152f * linear[rgb[1]] + 0.0722f * linear[rgb[2]];
}

float contrastOf(float a, float b)
{
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

int colourDistance(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::max({std::abs(int(a[0]) - int(b[0])), std::abs(int(a[1]) - int(b[1])), std::abs(int(a[2]) - int(b[2]))});
}

/** The value a tenth of the way down from the top: the glyphs' cores, past a stray pixel or two. */
float nearTop(std::vector<float>& values)
{
    if (values.empty())
        return 1.0f;
    const size_t k = values.size() / 10;
    std::nth_element(values.begin(), values.begin() + long(k), values.end(), std::greater<float>());
    return values[k];
}

/** The window drawn twice: as the player sees it, and with every text node hidden, which is what
 *  lies behind the texts' glyphs. Each is read once, when a rule first needs it. */
class DrawnAndBare
{
public:
    explicit DrawnAndBare(const std::vector<Drawn>& drawn) : _drawn(drawn) {}

    /** Only this part of the window (design points) is read: where the texts judged stand. */
    void readOnly(const e2d::Rect& part) { _part = part; }

    /** Why a reading of the window failed, "" when none did. */
    const std::string& failure() const { return _asDrawn.failure().empty() ? _bare.failure() : _asDrawn.failure(); }

    const WindowPixels& drawn()
    {
        if (!_drawnRead)
        {
            _drawnRead = true;
            _asDrawn = WindowPixels::read(_part);
        }
        return _asDrawn;
    }

    const WindowPixels& bare()
    {
        if (!_bareRead)
        {
            drawn();
            _bareRead = true;
            std::vector<e2d::Node*> hidden;
            for (const Drawn& d : _drawn)
            {
                if (d.kind == Kind::Text && d.node->isVisible())
                {
                    d.node->setVisible(false);
                    hidden.push_back(d.node);
                }
            }
            drawAgain();
            _bare = WindowPixels::read(_part);
            for (e2d::Node* n : hidden)
                n->setVisible(true);
            // The window shows the screen again, for whoever reads it next.
            drawAgain();
        }
        return _bare;
    }

private:
    /** The scene and the overlays drawn as the director draws them, without a tick: nothing
     *  moves between the two pictures. */
    static void drawAgain()
    {
        e2d::Director* director = e2d::Director::getInstance();
        e2d::Renderer* renderer = director->getRenderer();
        if (!renderer || !director->getOpenGLView())
            return;
        director->pushMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (e2d::Scene* scene = director->getRunningScene())
            scene->visit(renderer, e2d::Mat4::IDENTITY, 0);
        if (e2d::Node* overlay = director->getNotificationNode())
            overlay->visit(renderer, e2d::Mat4::IDENTITY, 0);
        renderer->render();
        director->popMatrix(e2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }

    const std::vector<Drawn>& _drawn;
    e2d::Rect _part;
    bool _drawnRead = false;
    bool _bareRead = false;
    WindowPixels _asDrawn;
    WindowPixels _bare;
};

/** A pixel at least this far from what lies behind it, in some channel, is ink of words: the one
 *  cut-off of every reading of words against their background (a label against the window drawn
 *  without it, a picture of words against its own face). Words fainter than that cannot be told
 *  from what lies behind them at all; every stroke above it is read, and its contrast judged. */
constexpr int kInkDistance = 16;

/** The share of a text's ink that must stand out by the floor: half of it, the word as a whole
 *  rather than its best part. Each pixel of ink counts with the contrast of the glyph strokes'
 *  cores around it, so a word partly over a lighter patch is held to the rest of it. More than
 *  half would fail readable words drawn small, whose thin strokes are mostly soft edges. */
constexpr float kMostInk = 0.5f;

/** Words read against what lies behind them. */
struct InkReading
{
    /** The rows that hold ink: [firstRow, endRow), empty where there is no ink. */
    int firstRow = 0;
    int endRow = 0;
    /** How the ink stands out from what lies behind it: the contrast that half of its pixels'
     *  surroundings reach (see InkReader); 1 where there is no ink: the words cannot be told
     *  from their background. */
    float contrast = 1.0f;

    bool showsInk() const { return endRow > firstRow; }
    /** Rows from the top of the first line of words to the foot of the last. */
    int extent() const { return endRow - firstRow; }
};

/** Gathers the ink of words over one or more blocks of pixels (the letters of a label), in
 *  squares about a glyph wide. Each square stands out by the contrast near the top of its ink's
 *  (the strokes' cores, past their soft edges, an outline or a shadow); the words stand out by
 *  what the squares that hold half the ink (kMostInk) reach. */
class InkReader
{
public:
    /** `cell`: the side of the squares, in the pixels read. */
    explicit InkReader(int cell) : _cell(std::max(1, cell)) {}

    /** Reads the pixels [x0, x1) × [y0, y1), rows from the top: `drawn(x, y)` is the pixel as the
     *  player sees it, `behind(x, y)` what lies behind the words there (RGB first). */
    template <typename Drawn, typename Behind>
    void read(int x0, int y0, int x1, int y1, Drawn drawn, Behind behind)
    {
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                const std::uint8_t* a = drawn(x, y);
                const std::uint8_t* b = behind(x, y);
                if (colourDistance(a, b) < kInkDistance)
                    continue;
                _firstRow = _inked ? std::min(_firstRow, y) : y;
                _endRow = _inked ? std::max(_endRow, y + 1) : y + 1;
                _inked = true;
                _cells[std::make_pair(x / _cell, y / _cell)].push_back(contrastOf(luminanceOf(a), luminanceOf(b)));
            }
        }
    }

    InkReading reading()
    {
        InkReading r;
        if (!_inked)
            return r;
        r.firstRow = _firstRow;
        r.endRow = _endRow;
        // Each square's cores with its share of the ink, the best first.
        std::vector<std::pair<float, size_t>> cores;
        size_t ink = 0;
        for (auto& cell : _cells)
        {
            cores.emplace_back(nearTop(cell.second), cell.second.size());
            ink += cell.second.size();
        }
        std::sort(cores.begin(), cores.end(), std::greater<std::pair<float, size_t>>());
        size_t reached = 0;
        for (const auto& core : cores)
        {
            reached += core.second;
            r.contrast = core.first;
            if (float(reached) >= kMostInk * float(ink))
                break;
        }
        return r;
    }

private:
    int _cell;
    std::map<std::pair<int, int>, std::vector<float>> _cells;
    bool _inked = false;
    int _firstRow = 0;
    int _endRow = 0;
};

/** The middle of a picture of words, [x0, x1) × [y0, y1) of its `width` × `height` pixels: its
 *  edges (rings a few pixels wide) stay outside, its words do not. */
void middleOf(int left, int top, int width, int height, int* x0, int* y0, int* x1, int* y1)
{
    *x0 = left + width * 15 / 100;
    *x1 = left + width - width * 15 / 100;
    *y0 = top + height * 10 / 100;
    *y1 = top + height - height * 10 / 100;
}

/** The words of a picture against its face, the commonest colour of the block's pixels (each
 *  channel to 16 levels, the face the mean of its pixels); `cell` as InkReader's. */
template <typename PixelAt>
InkReading readWordsOnFace(int x0, int y0, int x1, int y1, int cell, PixelAt pixel)
{
    std::map<int, std::pair<int, std::array<long, 3>>> cells;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const std::uint8_t* c = pixel(x, y);
            auto& cell = cells[(c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4)];
            ++cell.first;
            for (int k = 0; k < 3; ++k)
                cell.second[size_t(k)] += c[k];
        }
    }
    if (cells.empty())
        return InkReading();
    const auto& face = std::max_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
                           return a.second.first < b.second.first;
                       })->second;
    const std::uint8_t faceColour[3] = {std::uint8_t(face.second[0] / face.first),
                                        std::uint8_t(face.second[1] / face.first),
                                        std::uint8_t(face.second[2] / face.first)};
    InkReader reader(cell);
    reader.read(x0, y0, x1, y1, pixel, [&faceColour](int, int) { return faceColour; });
    return reader.reading();
}

/** The words of a picture of words in its own pixels (each over mid grey, as its transparent
 *  parts show no colour of their own). Kept per picture for the run. */
const InkReading& wordsOfPicture(const RgbaPicture& p)
{
    static std::map<const RgbaPicture*, InkReading> known;
    auto it = known.find(&p);
    if (it == known.end())
    {
        int x0, y0, x1, y1;
        middleOf(0, 0, p.width, p.height, &x0, &y0, &x1, &y1);
        std::vector<std::uint8_t> over(size_t(std::max(0, x1 - x0)) * size_t(std::max(0, y1 - y0)) * 3);
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                const std::uint8_t* c = p.at(x, y);
                for (int k = 0; k < 3; ++k)
                    over[(size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 3 + size_t(k)] =
                        std::uint8_t((c[k] * c[3] + 128 * (255 - c[3])) / 255);
            }
        }
        // Only its rows of ink are wanted here: one square holds them all.
        const InkReading words = readWordsOnFace(x0, y0, x1, y1, std::max(p.width, p.height), [&](int x, int y) {
            return &over[(size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 3];
        });
        it = known.emplace(&p, words).first;
    }
    return it->second;
}

int linesOf(const std::string& text)
{
    return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

/** A text as a player reads it: how high its glyphs are drawn on the window (design points; below
 *  0 where it shows no ink to measure) and how they stand out from what lies behind them (below 0
 *  where the window could not be read). */
struct TextReading
{
    float glyph = -1.0f;
    float contrast = -1.0f;
    bool ink = false;
    /** Why the window could not be read for its contrast, "" when it was. */
    std::string unread;
};

/** The side, in window pixels, of the squares ink is judged in (InkReader) for glyphs `glyph`
 *  design points high, or as high as `box` where the glyphs could not be measured. */
int squareOf(float glyph, const e2d::Rect& box)
{
    const float points = glyph > 0.0f ? glyph : box.size.height;
    const e2d::Vec2 top = GameWorld::toViewPixels(e2d::Vec2(0.0f, points));
    const e2d::Vec2 foot = GameWorld::toViewPixels(e2d::Vec2::ZERO);
    return std::max(1, int(std::lround(std::fabs(foot.y - top.y))));
}

/** A text read on the window (see ScreenLayoutCheck): its glyphs, and their ink against what lies
 *  behind them, one reading for every kind of text.
 *  - A label drawn letter by letter: its tallest letter; its ink against the window drawn
 *    without labels.
 *  - A label drawn whole through a texture (the system font): the size its glyphs were drawn at
 *    (the font's em, which its tallest glyphs about fill), however many lines it wrapped to; its
 *    ink against the window drawn without labels.
 *  - A picture of words: the rows of ink in its own pixels, per line of its caption; its ink as
 *    drawn on the window against its face there. A background's caption: its band per line.
 *  Every size counts the text's own scale and its parents'. */
TextReading readText(const Drawn& d, const std::vector<e2d::Rect>& letters, DrawnAndBare& frames)
{
    TextReading text;
    if (d.kind == Kind::Text)
    {
        if (!d.wholeText)
        {
            for (const e2d::Rect& l : letters)
                text.glyph = std::max(text.glyph, l.size.height);
        }
        else if (auto* label = dynamic_cast<const e2d::Label*>(d.node))
        {
            const float em = float(e2d::LabelTextFormatter::truncate(label->getSystemFontSize()));
            text.glyph = GameWorld::worldRect(label, e2d::Rect(0.0f, 0.0f, 0.0f, em)).size.height;
        }
        const WindowPixels& drawn = frames.drawn();
        const WindowPixels& bare = frames.bare();
        text.unread = !drawn.failure().empty() ? drawn.failure() : bare.failure();
        if (drawn.empty() || bare.empty())
            return text;
        e2d::Rect box;
        for (const e2d::Rect& l : letters)
            box = unite(box, l);
        InkReader reader(squareOf(text.glyph, box));
        for (const e2d::Rect& l : letters)
        {
            int x0, y0, x1, y1;
            if (drawn.pixelsOf(l, &x0, &y0, &x1, &y1))
                reader.read(x0, y0, x1, y1, [&drawn](int x, int y) { return drawn.at(x, y); },
                            [&bare](int x, int y) { return bare.at(x, y); });
        }
        const InkReading ink = reader.reading();
        text.contrast = ink.contrast;
        text.ink = ink.showsInk();
        return text;
    }
    const int lines = linesOf(d.text);
    if (d.caption || !d.pixels || d.pixels->height <= 0)
        text.glyph = (d.letters.empty() ? d.box.size.height : d.letters[0].size.height) / float(lines);
    else
    {
        const InkReading& own = wordsOfPicture(*d.pixels);
        if (own.showsInk())
            text.glyph = float(own.extent()) / float(lines) / float(d.pixels->height) * d.box.size.height;
    }
    const WindowPixels& drawn = frames.drawn();
    text.unread = drawn.failure();
    const e2d::Rect& box = letters[0];
    int x0, y0, x1, y1;
    if (drawn.empty() || !drawn.pixelsOf(box, &x0, &y0, &x1, &y1))
        return text;
    middleOf(x0, y0, x1 - x0, y1 - y0, &x0, &y0, &x1, &y1);
    const InkReading ink = readWordsOnFace(x0, y0, x1, y1, squareOf(text.glyph, box),
                                           [&drawn](int x, int y) { return drawn.at(x, y); });
    text.contrast = ink.contrast;
    text.ink = ink.showsInk();
    return text;
}

/** A disabled button's words are meant to read as out of use: a grey on grey that the
 *  guidelines leave out for controls that cannot be used. */
bool inDisabledButton(const e2d::Node* node)
{
    for (const e2d::Node* n = node; n; n = n->getParent())
    {
        if (auto* item = dynamic_cast<const e2d::MenuItem*>(n))
        {
            if (!item->isEnabled())
                return true;
        }
        if (auto* control = dynamic_cast<const e2d::extension::Control*>(n))
        {
            if (!control->isEnabled())
                return true;
        }
    }
    return false;
}

std::string pointsText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

/** The faults of a screen against what it is for (see ScreenExpectation). */
class ExpectationCheck
{
public:
    using Add = std::function<void(const std::string&, const std::string&, std::vector<e2d::Rect>)>;
    /** One thing found wrong with one candidate. */
    struct Problem
    {
        std::string rule;
        std::string text;
        std::vector<e2d::Rect> rects;
    };

    /** Adds "off the window" when the box leaves the window and "covered" when anything drawn
     *  from `from` on covers the parts of it on the window; `what` names it. True when covered. */
    bool placeAndCover(const std::string& what, const e2d::Rect& box, size_t from, const std::vector<e2d::Rect>& parts,
                       bool dimsCover, std::vector<Problem>* problems) const
    {
        if (!insideWindow(box, _window))
            problems->push_back({"off the window", what + " " + rectText(box) + " leaves the window " + rectText(_window),
                                 {box, _window}});
        std::string by;
        std::vector<e2d::Rect> rects{box};
        if (!parts.empty())
            coverers(_drawn, from, parts, true, &by, &rects, dimsCover);
        if (by.empty())
            return false;
        problems->push_back({"covered", what + " " + rectText(box) + " is covered by " + by, rects});
        return true;
    }

    ExpectationCheck(const Walk& walk, const ScreenExpectation& expected, const e2d::Rect& window, Add add,
                     DrawnAndBare& frames)
        : _walk(walk), _drawn(walk.drawn), _expected(expected), _window(window), _add(std::move(add)), _frames(frames)
    {
    }

    void run()
    {
        const std::string name = _expected.screenName.empty() ? "the screen" : _expected.screenName;
        e2d::Node* screen = _expected.screen;
        if (!screen)
        {
            _add("not on top", "the screen " + name + " did not open: there is no such node", {});
            return;
        }
        _screenWhat = classOf(screen) + " (" + name + ")";
        const Walk::Place place = _walk.placeOf(screen);
        if (!place.seen)
        {
            _add("not on top", "the screen " + _screenWhat + " is not drawn: it or a node above it is hidden, or it "
                                   "is not on the running scene",
                 {});
            return;
        }
        // Another screen entered after it stands over it (a dialog on it, a screen opened over it).
        for (auto it = _walk.screens.rbegin(); it != _walk.screens.rend(); ++it)
        {
            if (it->visit > place.visit && it->node != screen)
            {
                _add("not on top", "the screen " + _screenWhat + " is not on top: " + classOf(it->node) + " (" +
                                       it->path + ") is drawn over it",
                     {GameWorld::worldBox(it->node)});
                break;
            }
        }
        // The pixels read are those of the texts it names and of the words on its buttons.
        e2d::Rect texts;
        for (const Drawn& d : _drawn)
        {
            if (d.kind != Kind::Text && d.kind != Kind::Words)
                continue;
            for (const std::vector<std::string>* list : {&_expected.texts, &_expected.throughDim})
            {
                for (const std::string& text : *list)
                {
                    if (holds(d.text, text))
                        texts = unite(texts, d.box);
                }
            }
        }
        for (const Button& b : _walk.buttons)
        {
            if (!inside(b.node, screen))
                continue;
            for (const std::string& name : _expected.buttons)
            {
                if (!showsFrame(_drawn, b, name))
                    continue;
                for (size_t k : wordsOf(b))
                    texts = unite(texts, _drawn[k].box);
                break;
            }
        }
        _frames.readOnly(intersection(texts, _window));
        for (const std::string& text : _expected.texts)
            expectText(text, screen, false);
        for (const std::string& button : _expected.buttons)
            expectButton(button, screen);
        for (const std::string& picture : _expected.pictures)
            expectPicture(picture, screen);
        for (const std::string& text : _expected.throughDim)
            expectText(text, nullptr, true);
        if (_expected.hidesOpener)
            hidesOpener(screen, place);
        for (const ScreenExpectation::Framed& framed : _expected.framed)
            expectFilled(framed);
        if (!_unread.empty())
            _add("not read back", "the window could not be read back (" + _frames.failure() +
                                      "), so the contrast of what " + _screenWhat + " shows is not known: " + _unread,
                 {});
    }

private:
    static bool holds(const std::string& shown, const std::string& wanted)
    {
        return !wanted.empty() && shown.find(wanted) != std::string::npos;
    }

    /** The first candidate without problems passes; else the last one's problems are told (the
     *  one drawn on top), or that none is drawn. */
    void settle(const std::vector<std::vector<Problem>>& candidates, const std::string& what)
    {
        for (const std::vector<Problem>& problems : candidates)
        {
            if (problems.empty())
                return;
        }
        if (candidates.empty())
        {
            _add("not shown", what + " is not drawn on " + _screenWhat, {});
            return;
        }
        tell(candidates.back(), what);
    }

    void tell(const std::vector<Problem>& problems, const std::string& what)
    {
        for (const Problem& p : problems)
            _add(p.rule, what + " on " + _screenWhat + ": " + p.text, p.rects);
    }

    /** A copy of a named text, and whether it is on the window to be read: drawn, not faded out,
     *  inside its view and at least partly on the window. */
    struct Copy
    {
        bool shown = false;
        std::vector<Problem> problems;
    };

    /** Visible letters, faded, off the window, covered. `throughDim`: dim layers drawn over it
     *  only fault it when they dim it plainly. */
    Copy judgeText(size_t i, bool throughDim)
    {
        const Drawn& d = _drawn[i];
        Copy copy;
        std::vector<Problem>& problems = copy.problems;
        if (d.opacity < kFadedOut)
        {
            problems.push_back({"not shown", d.what + " (" + d.path + ") is faded out", {d.box}});
            return copy;
        }
        const std::vector<e2d::Rect> letters = visibleLetters(d);
        if (letters.empty())
        {
            problems.push_back({"not shown", d.what + " (" + d.path + ") lies outside its view", {d.box}});
            return copy;
        }
        e2d::Rect box;
        std::vector<e2d::Rect> seen;
        for (const e2d::Rect& l : letters)
        {
            box = unite(box, l);
            const e2d::Rect in = intersection(l, _window);
            if (in.size.width > 0 && in.size.height > 0)
                seen.push_back(in);
        }
        const bool covered = placeAndCover(d.what + " (" + d.path + ")", box, i + 1, seen, !throughDim, &problems);
        if (!covered && throughDim && !seen.empty() && dimmedAway(i, seen))
            problems.push_back({"covered", d.what + " (" + d.path + ") " + rectText(box) +
                                               " is dimmed away by what is drawn over it",
                                {box}});
        if (problems.empty() && !seen.empty())
            judgeReading(d, box, seen, &problems);
        copy.shown = !seen.empty();
        return copy;
    }

    /** A text seen whole: large enough to read, and apart from what lies behind it. */
    void judgeReading(const Drawn& d, const e2d::Rect& box, const std::vector<e2d::Rect>& seen,
                      std::vector<Problem>* problems)
    {
        _read.insert(&d);
        const TextReading reading = readText(d, seen, _frames);
        const std::string where = d.what + " (" + d.path + ") " + rectText(box);
        if (!reading.unread.empty())
            _unread += std::string(_unread.empty() ? "" : ", ") + d.what + " (" + d.path + ")";
        if (reading.glyph >= 0.0f && reading.glyph < ScreenLayoutCheck::kLeastGlyphHeight)
            problems->push_back({"too small", where + " is drawn with glyphs " + pointsText(reading.glyph) +
                                                  " points high, under the " +
                                                  pointsText(ScreenLayoutCheck::kLeastGlyphHeight) +
                                                  " a player reads",
                                 {box}});
        else if (!inDisabledButton(d.node) && reading.contrast >= 0.0f &&
                 reading.contrast < ScreenLayoutCheck::kLeastContrast)
            problems->push_back({"low contrast", where + " stands out from what is drawn behind it by " +
                                                     pointsText(reading.contrast) + ":1" +
                                                     (reading.ink ? "" : " (no pixel of it stands apart)") +
                                                     ", under " + pointsText(ScreenLayoutCheck::kLeastContrast) +
                                                     ":1",
                                 {box}});
    }

    /** Every copy of the text on the window is read, each on its own: a player reads each where
     *  it stands (a row of steps beside another with the same words). Only when none is on the
     *  window is the text missed as a whole. */
    void expectText(const std::string& text, const e2d::Node* screen, bool throughDim)
    {
        std::vector<Copy> copies;
        for (size_t i = 0; i < _drawn.size(); ++i)
        {
            const Drawn& d = _drawn[i];
            if ((d.kind == Kind::Text || d.kind == Kind::Words) && holds(d.text, text) &&
                (!screen || inside(d.node, screen)))
                copies.push_back(judgeText(i, throughDim));
        }
        const std::string what =
            std::string(throughDim ? "the text read through its dim \"" : "expected text \"") + shortText(text) + "\"";
        std::vector<std::vector<Problem>> unseen;
        for (const Copy& copy : copies)
        {
            if (!copy.shown)
                unseen.push_back(copy.problems);
        }
        if (unseen.size() == copies.size())
        {
            settle(unseen, what);
            return;
        }
        for (const Copy& copy : copies)
        {
            if (copy.shown)
                tell(copy.problems, what);
        }
    }

    static bool showsFrame(const std::vector<Drawn>& drawn, const Button& b, const std::string& name)
    {
        for (size_t k = b.order; k < b.end && k < drawn.size(); ++k)
        {
            const bool frame = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
            if (frame ? drawn[k].frame == name
                      : (drawn[k].kind == Kind::Text || drawn[k].kind == Kind::Words) && holds(drawn[k].text, name))
                return true;
        }
        return false;
    }

    void expectButton(const std::string& name, const e2d::Node* screen)
    {
        std::vector<std::vector<Problem>> candidates;
        for (const Button& b : _walk.buttons)
        {
            if (!inside(b.node, screen) || !showsFrame(_drawn, b, name))
                continue;
            std::vector<Problem> problems;
            if (!b.drawsSomething)
            {
                problems.push_back({"not shown", b.what + " (" + b.path + ") draws nothing", {b.touch}});
                candidates.push_back(problems);
                continue;
            }
            std::vector<e2d::Rect> parts;
            for (size_t k = b.order; k < b.end; ++k)
            {
                if ((_drawn[k].kind == Kind::Picture || _drawn[k].kind == Kind::Words) && _drawn[k].opacity >= kFadedOut)
                {
                    const e2d::Rect part = intersection(drawnBox(_drawn[k]), _window);
                    if (part.size.width > 0 && part.size.height > 0)
                        parts.push_back(part);
                }
            }
            placeAndCover(b.what + " (" + b.path + ")", b.drawn, b.end, parts, true, &problems);
            if (problems.empty())
            {
                const float side = smallerSide(aimedPart(b, _window));
                if (side < ScreenLayoutCheck::kLeastButtonSide)
                    problems.push_back({"too small", b.what + " (" + b.path + ") " + rectText(b.drawn) +
                                                         " is drawn " + pointsText(side) +
                                                         " points on its smaller side, under the " +
                                                         pointsText(ScreenLayoutCheck::kLeastButtonSide) +
                                                         " a finger presses",
                                        {b.drawn, b.touch}});
            }
            if (problems.empty())
                readWords(b, name);
            candidates.push_back(problems);
        }
        settle(candidates, "expected button " + name);
    }

    /** The words a button draws, pictures of words and labels alike (a background's caption
     *  aside), not faded out. */
    std::vector<size_t> wordsOf(const Button& b) const
    {
        std::vector<size_t> words;
        for (size_t k = b.order; k < b.end && k < _drawn.size(); ++k)
        {
            const Drawn& d = _drawn[k];
            if ((d.kind == Kind::Text || d.kind == Kind::Words) && !d.caption && d.opacity >= kFadedOut)
                words.push_back(k);
        }
        return words;
    }

    /** The words of a button seen whole on the window, read as every text a look names is read.
     *  A player reads every button the screen shows, so each button is judged, not only the
     *  first that shows the frame; words a named text has read already are not read twice. */
    void readWords(const Button& b, const std::string& name)
    {
        for (size_t k : wordsOf(b))
        {
            const Drawn& d = _drawn[k];
            if (_read.count(&d))
                continue;
            e2d::Rect box;
            std::vector<e2d::Rect> seen;
            for (const e2d::Rect& l : visibleLetters(d))
            {
                box = unite(box, l);
                const e2d::Rect in = intersection(l, _window);
                if (in.size.width > 0 && in.size.height > 0)
                    seen.push_back(in);
            }
            if (seen.empty())
                continue;
            std::vector<Problem> problems;
            judgeReading(d, box, seen, &problems);
            for (const Problem& p : problems)
                _add(p.rule, "the words of expected button " + name + " on " + _screenWhat + ": " + p.text, p.rects);
        }
    }

    void expectPicture(const std::string& name, const e2d::Node* screen)
    {
        std::vector<std::vector<Problem>> candidates;
        for (size_t i = 0; i < _drawn.size(); ++i)
        {
            const Drawn& d = _drawn[i];
            if (d.caption || d.frame != name || !inside(d.node, screen))
                continue;
            std::vector<Problem> problems;
            const e2d::Rect box = drawnBox(d);
            if (d.opacity < kFadedOut || box.size.width <= 0 || box.size.height <= 0)
            {
                problems.push_back({"not shown", d.what + " (" + d.path + ") is faded out or empty", {d.box}});
                candidates.push_back(problems);
                continue;
            }
            const e2d::Rect seen = intersection(box, _window);
            std::vector<e2d::Rect> parts;
            if (seen.size.width > 0 && seen.size.height > 0)
                parts.push_back(seen);
            placeAndCover(d.what + " (" + d.path + ")", box, i + 1, parts, true, &problems);
            candidates.push_back(problems);
        }
        settle(candidates, "expected picture " + name);
    }

    /** The pictures drawn inside the frame fill it (a point of rounding aside). */
    void expectFilled(const ScreenExpectation::Framed& framed)
    {
        const std::string what = framed.name.empty() ? "the framed picture" : framed.name;
        if (!framed.node)
        {
            _add("not shown", what + " on " + _screenWhat + " is not there", {});
            return;
        }
        const e2d::Rect frame = GameWorld::worldBox(framed.node);
        e2d::Rect filled;
        std::string pictures;
        for (const Drawn& d : _drawn)
        {
            if ((d.kind != Kind::Picture && d.kind != Kind::Words) || d.caption || d.opacity < kFadedOut ||
                !inside(d.node, framed.node))
                continue;
            const e2d::Rect in = intersection(drawnBox(d), frame);
            if (in.size.width <= 0 || in.size.height <= 0)
                continue;
            filled = unite(filled, in);
            pictures += std::string(pictures.empty() ? "" : ", ") + d.what + " (" + d.path + ")";
        }
        const std::string where = what + " (" + pathOnWindow(framed.node) + ") on " + _screenWhat;
        if (pictures.empty())
        {
            _add("not shown", where + " draws no picture in its frame " + rectText(frame), {frame});
            return;
        }
        constexpr float kRounding = 1.0f;
        if (filled.getMinX() > frame.getMinX() + kRounding || filled.getMinY() > frame.getMinY() + kRounding ||
            filled.getMaxX() < frame.getMaxX() - kRounding || filled.getMaxY() < frame.getMaxY() - kRounding)
            _add("short of its frame", where + ": " + pictures + " fill " + rectText(filled) + " of its frame " +
                                           rectText(frame),
                 {frame, filled});
    }

    /** The points of a letter, a grid inside it. */
    static std::vector<e2d::Vec2> pointsOf(const e2d::Rect& r)
    {
        constexpr int kColumns = 8;
        constexpr int kRows = 4;
        std::vector<e2d::Vec2> points;
        for (int gy = 0; gy < kRows; ++gy)
        {
            for (int gx = 0; gx < kColumns; ++gx)
                points.emplace_back(r.getMinX() + r.size.width * (gx + 0.5f) / kColumns,
                                    r.getMinY() + r.size.height * (gy + 0.5f) / kRows);
        }
        return points;
    }

    /** Whether a letter of the label drawn at `i` shows: most of its points not plainly dimmed. */
    bool letterShows(size_t i, const e2d::Rect& letter) const
    {
        int shown = 0;
        const std::vector<e2d::Vec2> points = pointsOf(letter);
        for (const e2d::Vec2& point : points)
            shown += transmitted(_drawn, i, point) > 1.0f - kPlainDim ? 1 : 0;
        return shown >= kShowingShare * float(points.size());
    }

    bool dimmedAway(size_t i, const std::vector<e2d::Rect>& letters) const
    {
        for (const e2d::Rect& l : letters)
        {
            if (letterShows(i, l))
                return false;
        }
        return true;
    }

    /** Nothing of the screen the expected one stands on shows through it. */
    void hidesOpener(e2d::Node* screen, const Walk::Place& place)
    {
        e2d::Node* opener = screen->getParent();
        while (opener && _walk.roleOf(opener) != ScreenLayoutCheck::Role::Screen)
            opener = opener->getParent();
        if (!opener)
        {
            _add("shows through", _screenWhat + " is to hide the screen it opens over, but stands on none", {});
            return;
        }
        for (size_t i = 0; i < _drawn.size(); ++i)
        {
            const Drawn& d = _drawn[i];
            if (!isLabel(d) || !inside(d.node, opener) || inside(d.node, screen))
                continue;
            e2d::Rect showing;
            for (const e2d::Rect& l : visibleLetters(d))
            {
                const e2d::Rect in = intersection(l, _window);
                if (in.size.width > 0 && in.size.height > 0 && letterShows(i, in))
                    showing = unite(showing, in);
            }
            if (showing.size.width > 0 && showing.size.height > 0)
                _add("shows through", d.what + " (" + d.path + ") of " + classOf(opener) +
                                          (i < place.first ? " shows through " : " shows over ") + _screenWhat +
                                          ": its letters " + rectText(showing) + " are neither hidden nor plainly dimmed",
                     {showing});
        }
    }

    const Walk& _walk;
    const std::vector<Drawn>& _drawn;
    const ScreenExpectation& _expected;
    e2d::Rect _window;
    Add _add;
    DrawnAndBare& _frames;
    std::string _screenWhat;
    /** The texts read already (size and contrast). */
    std::set<const Drawn*> _read;
    /** The texts whose contrast could not be read, as the messages name them. */
    std::string _unread;
};

} // namespace

ScreenLayoutCheck::ScreenLayoutCheck(PackPictures& pictures, Roles roles)
    : _pictures(pictures), _roles(std::move(roles))
{
}

std::vector<LayoutFault> ScreenLayoutCheck::check(const std::string& screen, const ScreenExpectation* expected)
{
    std::vector<LayoutFault> faults;
    e2d::Director* director = e2d::Director::getInstance();
    if (!director->getRunningScene())
    {
        faults.push_back(LayoutFault{"no screen", screen + ": no scene runs", {}});
        return faults;
    }
    _pictures.refresh();
    const e2d::Vec2 origin = director->getVisibleOrigin();
    const e2d::Size visible = director->getVisibleSize();
    const e2d::Rect window(origin.x, origin.y, visible.width, visible.height);
    std::string where = screen;
    if (e2d::GLView* view = director->getOpenGLView())
    {
        const e2d::Size frame = view->getFrameSize();
        where += " @" + std::to_string(int(std::lround(frame.width))) + "x" +
                 std::to_string(int(std::lround(frame.height)));
    }

    Walk walk(&_pictures, _roles);
    if (expected)
        walk.watch(expected->screen);
    walk.visit(director->getRunningScene(), director->getRunningScene(), "");
    if (e2d::Node* overlay = director->getNotificationNode())
        walk.visit(overlay, overlay, "overlay");
    const std::vector<Drawn>& drawn = walk.drawn;

    size_t start = walk.screenStart;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        if (coversWindow(drawn[i], window))
            start = std::max(start, i);
    }

    auto add = [&](const std::string& rule, const std::string& text, std::vector<e2d::Rect> rects) {
        faults.push_back(LayoutFault{rule, where + " [" + rule + "] " + text, std::move(rects)});
    };

    // Labels off the window, or cut by their view across its scrolling.
    for (size_t i = start; i < drawn.size(); ++i)
    {
        const Drawn& d = drawn[i];
        if (!isLabel(d))
            continue;
        e2d::Rect outside;
        e2d::Rect viewCut;
        for (const e2d::Rect& l : d.letters)
        {
            if (d.clipped)
            {
                // Scrolled out of its view along the scrolling: not shown, not wrong.
                const bool along = d.scrollsVertically
                                       ? (l.getMaxY() <= d.clip.getMinY() || l.getMinY() >= d.clip.getMaxY())
                                       : (l.getMaxX() <= d.clip.getMinX() || l.getMinX() >= d.clip.getMaxX());
                if (along)
                    continue;
                const bool across = d.scrollsVertically
                                        ? (l.getMinX() < d.clip.getMinX() - kSlack || l.getMaxX() > d.clip.getMaxX() + kSlack)
                                        : (l.getMinY() < d.clip.getMinY() - kSlack || l.getMaxY() > d.clip.getMaxY() + kSlack);
                if (across)
                    viewCut = unite(viewCut, l);
                const e2d::Rect seen = intersection(l, d.clip);
                if (seen.getMinX() < window.getMinX() - kSlack || seen.getMaxX() > window.getMaxX() + kSlack ||
                    seen.getMinY() < window.getMinY() - kSlack || seen.getMaxY() > window.getMaxY() + kSlack)
                    outside = unite(outside, seen);
                continue;
            }
            if (l.getMinX() < window.getMinX() - kSlack || l.getMaxX() > window.getMaxX() + kSlack ||
                l.getMinY() < window.getMinY() - kSlack || l.getMaxY() > window.getMaxY() + kSlack)
                outside = unite(outside, l);
        }
        const bool unseen = d.caption && !overlaps(d.box, window);
        if ((outside.size.width > 0 || outside.size.height > 0) && !unseen)
            add("off the window", d.what + " (" + d.path + ") leaves the window " + rectText(window) + ": " +
                                      rectText(outside) + " of its box " + rectText(d.box) + " lies outside",
                {outside, window});
        if (viewCut.size.width > 0 || viewCut.size.height > 0)
            add("cut by its view", d.what + " (" + d.path + ") is cut by its view " + rectText(d.clip) +
                                       ": its letters " + rectText(viewCut) + " cross the view's edge",
                {viewCut, d.clip});
    }

    // Pictures drawn over labels: one fault a label, naming every picture that covers it.
    for (size_t i = start; i < drawn.size(); ++i)
    {
        const Drawn& label = drawn[i];
        if (!isLabel(label))
            continue;
        std::vector<e2d::Rect> letters;
        for (const e2d::Rect& l : visibleLetters(label))
        {
            const e2d::Rect seen = intersection(l, window);
            if (seen.size.width > 0 && seen.size.height > 0)
                letters.push_back(seen);
        }
        if (letters.empty())
            continue;
        e2d::Rect labelBox;
        for (const e2d::Rect& l : letters)
            labelBox = unite(labelBox, l);
        std::string by;
        std::vector<e2d::Rect> rects{labelBox};
        coverers(drawn, i + 1, letters, false, &by, &rects);
        if (!by.empty())
            add("covered", label.what + " (" + label.path + ") " + rectText(labelBox) +
                               " is covered by pictures drawn after it: " + by,
                rects);
    }

    // Labels over labels.
    for (size_t i = start; i < drawn.size(); ++i)
    {
        if (!isLabel(drawn[i]))
            continue;
        const std::vector<e2d::Rect> a = visibleLetters(drawn[i]);
        for (size_t j = i + 1; j < drawn.size(); ++j)
        {
            if (!isLabel(drawn[j]))
                continue;
            const std::vector<e2d::Rect> b = visibleLetters(drawn[j]);
            e2d::Rect both;
            for (const e2d::Rect& la : a)
            {
                for (const e2d::Rect& lb : b)
                {
                    if (overlaps(la, lb))
                        both = unite(both, intersection(la, lb));
                }
            }
            if (both.size.width > 0)
                add("labels overlap", drawn[i].what + " (" + drawn[i].path + ") " + rectText(drawn[i].box) + " and " +
                                          drawn[j].what + " (" + drawn[j].path + ") " + rectText(drawn[j].box) +
                                          " overlap at " + rectText(both),
                    {drawn[i].box, drawn[j].box});
        }
    }

    // Buttons: on the window, and apart.
    const float windowArea = window.size.width * window.size.height;
    std::vector<const Button*> buttons;
    for (const Button& b : walk.buttons)
    {
        if (b.order < start || !b.drawsSomething)
            continue;
        const e2d::Rect inWindow = intersection(b.touch, window);
        if (inWindow.size.width * inWindow.size.height >= kBackdropShare * windowArea)
            continue;
        buttons.push_back(&b);
        // A button of words has been told of as a label.
        bool words = false;
        for (size_t k = b.order; k < b.end; ++k)
            words = words || (drawn[k].kind == Kind::Words && isLabel(drawn[k]));
        const e2d::Rect& r = b.drawn;
        if (!words && (r.getMinX() < window.getMinX() - kSlack || r.getMaxX() > window.getMaxX() + kSlack ||
                       r.getMinY() < window.getMinY() - kSlack || r.getMaxY() > window.getMaxY() + kSlack))
            add("off the window", b.what + " (" + b.path + ") " + rectText(r) + " leaves the window " + rectText(window),
                {r, window});
    }
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        for (size_t j = i + 1; j < buttons.size(); ++j)
        {
            if (overlaps(buttons[i]->touch, buttons[j]->touch))
                add("buttons overlap", "the touch areas of " + buttons[i]->what + " (" + buttons[i]->path + ") " +
                                           rectText(buttons[i]->touch) + " and " + buttons[j]->what + " (" +
                                           buttons[j]->path + ") " + rectText(buttons[j]->touch) + " overlap at " +
                                           rectText(intersection(buttons[i]->touch, buttons[j]->touch)),
                    {buttons[i]->touch, buttons[j]->touch});
        }
    }

    // Pictures drawn over a button's own picture, where it is not words (words are labels,
    // above): the player does not see the button there.
    for (const Button* b : buttons)
    {
        std::vector<e2d::Rect> parts;
        for (size_t k = b->order; k < b->end; ++k)
        {
            if (drawn[k].kind == Kind::Picture && drawn[k].opacity >= kFadedOut)
            {
                const e2d::Rect part = intersection(drawnBox(drawn[k]), window);
                if (part.size.width > 0 && part.size.height > 0)
                    parts.push_back(part);
            }
        }
        std::string by;
        std::vector<e2d::Rect> rects{b->drawn};
        coverers(drawn, b->end, parts, true, &by, &rects);
        if (!by.empty())
            add("covered", b->what + " (" + b->path + ") " + rectText(b->drawn) +
                               " is covered by pictures drawn after it: " + by,
                rects);
    }

    // Frames of the screen that print their own file name. Backgrounds and stills may carry a
    // caption of what they stand for; every other picture is part of a screen.
    std::set<std::string> looked;
    for (size_t i = start; i < drawn.size(); ++i)
    {
        const Drawn& d = drawn[i];
        const content::FrameSpec* row = d.frame.empty() ? nullptr : _pictures.frame(d.frame);
        if (!row || row->kind == "back" || row->kind == "thumbnail" || d.opacity < kFadedOut ||
            !looked.insert(d.frame).second)
            continue;
        if (!overlaps(d.box, window))
            continue;
        const PixelBox at = _pictures.fileNameIn(d.sprite);
        if (at.empty())
            continue;
        add("file name", d.what + " (" + d.path + ") " + rectText(d.box) + " prints its file name \"" +
                             withoutPng(d.frame) + "\" at pixels (" + std::to_string(at.x) + ", " +
                             std::to_string(at.y) + ", " + std::to_string(at.width) + " × " +
                             std::to_string(at.height) + ") of the picture",
            {d.box});
    }

    // Frames of the screen that the screens' table leaves out: contentgen holds only the pictures
    // it names to having a size, so a frame missing there could lose its row unnoticed.
    if (_pictures.knowsPlacing())
    {
        std::set<std::string> told;
        for (size_t i = start; i < drawn.size(); ++i)
        {
            const Drawn& d = drawn[i];
            if (d.frame.empty() || !_pictures.frame(d.frame) || _pictures.placedByAScreen(d.frame) ||
                !told.insert(d.frame).second)
                continue;
            add("not in the screens' table",
                d.what + " (" + d.path + ") is drawn on the screen, but no row of the screens' table names " +
                    d.frame,
                {d.box});
        }
    }

    if (expected)
    {
        DrawnAndBare frames(drawn);
        ExpectationCheck(walk, *expected, window, add, frames).run();
    }
    return faults;
}

// The floors are design points of the 320 × 568 canvas, a phone's screen in its own points, so
// they hold at every window size alike.
//
// Glyphs: a phone's smallest text style (11 points) draws Han glyphs about 10 points high and
// digits about 8. The pack's smallest texts, the item row's "持有数" (9.5) and the hearts'
// digits (10), pass; an answer's 16-point words shrunk to a speck (0.08) are 1.3 points high,
// and shrunk to half they are still just read.
const float ScreenLayoutCheck::kLeastGlyphHeight = 8.0f;
// Buttons: two fifths of the 44 × 44 points the phone's guidelines give a finger's target, just
// under the pack's smallest buttons (the album's 20-point page arrows); a 40-point answer shrunk
// to 0.08 is 3 points, under any finger.
const float ScreenLayoutCheck::kLeastButtonSide = 18.0f;
// The accessibility guidelines' floor for large text (and for the parts of controls).
const float ScreenLayoutCheck::kLeastContrast = 3.0f;

std::string ScreenLayoutCheck::whyNotPressable(e2d::Node* node)
{
    if (!node)
        return "there is no such node";
    e2d::Director* director = e2d::Director::getInstance();
    const e2d::Rect window(director->getVisibleOrigin(), director->getVisibleSize());
    const ScreenLayoutCheck::Roles noRoles;
    const Button b = Walk(nullptr, noRoles).asButton(node);
    const e2d::Rect seen = intersection(b.touch, window);
    if (seen.size.width <= 0 || seen.size.height <= 0)
        return classOf(node) + " " + rectText(b.touch) + " is not on the window " + rectText(window);
    const float side = smallerSide(aimedPart(b, window));
    if (side < kLeastButtonSide)
        return "too small to press: " + classOf(node) + " " + rectText(b.touch) + " is " + pointsText(side) +
               " points on its smaller side, under the " + pointsText(kLeastButtonSide) + " a finger presses";
    return std::string();
}

std::string ScreenLayoutCheck::describe(const std::vector<LayoutFault>& faults)
{
    std::ostringstream out;
    for (const LayoutFault& f : faults)
        out << f.message << "\n";
    return out.str();
}

} // namespace e2d_test
