#pragma once

class ConversationLayer;

/**
 * What the story's overlays need of the layer that plays an act: its open message window and
 * the hearts panel that slides with the window. The game layer implements it; a node is that
 * layer when it casts to this interface.
 */
class GameLayerLink
{
public:
    virtual ~GameLayerLink() = default;

    /** The message window of the current line, or null. */
    virtual ConversationLayer* getConversationLayer() const = 0;
    /** Whether the layer shows the hearts panel. */
    virtual bool hasEnergyLayer() const = 0;
    /** Whether the panel's item screen, or the store screen inside it, is open. False without a
     *  panel. */
    virtual bool isEnergyScreenOpen() const = 0;
    /** Slides the hearts panel out (false) or puts it back (true), as the message window
     *  hides and shows; nothing without a panel. */
    virtual void setEnergyLayerVisible(bool visible) = 0;
};
