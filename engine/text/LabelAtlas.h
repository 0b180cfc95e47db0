#pragma once

#include <string>

#include "scene/AtlasNode.h"
#include "text/LabelProtocol.h"

namespace e2d {

class Texture2D;

/**
 * A one-line text of single-byte characters, each a cell of a fixed grid in one texture: the
 * character's code minus the first character (modulo 256) picks the cell, left to right, then
 * top to bottom. One quad per character, drawn with one command. A character whose cell lies
 * beyond the texture draws nothing.
 */
class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    /** Empty and not initialised: the caller runs initWithString. */
    static LabelAtlas* create();
    /** Initialised over `texture`; null when that fails. */
    static LabelAtlas* create(const std::string& string, Texture2D* texture, int itemWidth,
                              int itemHeight, int startCharMap);

    /** Item sizes in points, or in texture pixels when the content scale factor is ignored. */
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth,
                        int itemHeight, int startCharMap);

    void updateAtlasValues() override;
    /** Room for the text, its quads, content size (length × item width by item height) and the
     *  quads to draw. */
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    /** "<LabelAtlas | Tag = %d, Label = '%s'>" */
    std::string getDescription() const override;

protected:
    LabelAtlas() = default;

    void updateColor() override;

    std::string _string;
    unsigned char _mapStartChar = 0;
};

} // namespace e2d
