#pragma once

/**
 * The chapter as the game scene and the answer flow see it: started or not, its start and
 * resumption, what follows an answer, and the act's end.
 */
class StageLayerDelegate
{
public:
    virtual ~StageLayerDelegate() = default;

    /** Set by the first start or resumption. */
    virtual bool isStarted() const { return _started; }
    /** A new act: its first background, music and conversation. */
    virtual void gameStart() = 0;
    /** A saved act: the saved line again, with the music and picture of its conversation. */
    virtual void gameResume() = 0;
    /** The player answered question `subIndex` of act `actIndex` with `answer` (from 1), after
     *  the answer's points were booked. */
    virtual void alternativeAnswered(int /*actIndex*/, int /*subIndex*/, int /*answer*/) {}
    /** The act is over; `next` goes on to the following act, false ends the run. */
    virtual void actEnd(bool next) = 0;

protected:
    bool _started = false;
};
