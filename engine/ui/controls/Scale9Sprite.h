#pragma once

#include <string>

#include "scene/Node.h"

namespace e2d {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

namespace extension {

/**
 * One image region stretched to any size with its corners intact: cap insets cut the region into a
 * 3 × 3 grid; the corners keep their size, the top and bottom edges stretch across, the left and
 * right edges up and down, the centre both ways.
 *
 * The nine slices are sprites of one texture, children of this node, so neighbouring ones draw
 * together; the batch node that supplies the texture stays empty and draws nothing. A cap-inset or
 * frame change rebuilds the slices; a size change only marks their layout, which runs once before
 * the next draw. Zero cap insets mean the middle thirds. Slices take colour and opacity from this
 * node by cascade. Frame thread only.
 */
class Scale9Sprite : public Node
{
public:
    /** Empty: no image until a frame is set. */
    static Scale9Sprite* create();
    /** Null (and one log line) for a missing file. A zero rect means the whole picture. */
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    /** Null for a null frame. */
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame,
                                               const Rect& capInsets = Rect::ZERO);
    /** Null, with the log line "Could not allocate Scale9Sprite()", for a name no loaded sheet
     *  has. */
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName,
                                                   const Rect& capInsets = Rect::ZERO);

    Scale9Sprite();
    ~Scale9Sprite() override;

    bool init() override;
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName,
                                         const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect,
                                   const Rect& capInsets);

    /**
     * Rebuilds the nine slices from `rect` of the batch's texture (points; zero means the whole
     * texture; `rotated` when the region is stored a quarter turn round). False, leaving no
     * slices, when there is no batch. Colour and opacity set before survive a rebuild that
     * follows a first one.
     */
    virtual bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets);
    /** The frame's region with zero insets (the middle thirds); a null frame changes nothing. */
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);

    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getPreferredSize() const { return _preferredSize; }
    /** The content size, remembered as the preferred size. */
    virtual void setPreferredSize(const Size& size);
    const Rect& getCapInsets() const { return _capInsets; }
    /** Rebuilds the slices over the same region; the content size stays. */
    virtual void setCapInsets(const Rect& capInsets);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    virtual void setInsetLeft(float inset);
    virtual void setInsetTop(float inset);
    virtual void setInsetRight(float inset);
    virtual void setInsetBottom(float inset);

    /** Marks the slices' layout for the next draw. */
    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    /** The batch node that supplies the texture, or null. */
    SpriteBatchNode* getImage() const { return _scale9Image; }
    /** The region in points, and whether it is stored turned. */
    const Rect& getSpriteRect() const { return _spriteRect; }
    bool isSpriteFrameRotated() const { return _spriteFrameRotated; }
    /** The centre cell of the grid inside the region (the middle thirds for zero insets). */
    const Rect& getInternalCapInsets() const { return _capInsetsInternal; }

    /** The slices, or null before a build. */
    Sprite* getTopLeft() const { return _topLeft; }
    Sprite* getTop() const { return _top; }
    Sprite* getTopRight() const { return _topRight; }
    Sprite* getLeft() const { return _left; }
    Sprite* getCentre() const { return _centre; }
    Sprite* getRight() const { return _right; }
    Sprite* getBottomLeft() const { return _bottomLeft; }
    Sprite* getBottom() const { return _bottom; }
    Sprite* getBottomRight() const { return _bottomRight; }

protected:
    /** Places and scales the slices for the content size; nothing while a corner or the centre
     *  is missing. */
    virtual void updatePositions();
    /** The cap insets from the four inset values, then setCapInsets with them. */
    void updateCapInsetsFromInsets();
    void releaseSlices();

    bool _spritesGenerated;
    Rect _spriteRect;
    bool _spriteFrameRotated;
    Rect _capInsetsInternal;
    bool _positionsAreDirty;
    SpriteBatchNode* _scale9Image;
    Sprite* _topLeft;
    Sprite* _top;
    Sprite* _topRight;
    Sprite* _left;
    Sprite* _centre;
    Sprite* _right;
    Sprite* _bottomLeft;
    Sprite* _bottom;
    Sprite* _bottomRight;
    bool _opacityModifyRGB;
    Size _originalSize;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft;
    float _insetTop;
    float _insetRight;
    float _insetBottom;

private:
    Scale9Sprite(const Scale9Sprite&) = delete;
    Scale9Sprite& operator=(const Scale9Sprite&) = delete;
};

} // namespace extension
} // namespace e2d
