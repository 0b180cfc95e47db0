#pragma once

#include "chapters/StageOperations.h"

namespace e2d_test {

/**
 * A stage that does nothing and answers at once, for measuring the chapter scripts' own share
 * of a call: it only counts the conversations it is asked to play and answers every route's
 * points with `points`.
 */
class SilentStage : public StageOperations
{
public:
    int played = 0;
    int points = 0;

    bool playConversation(int) override { return ++played > 0; }
    void startConversationAfter(int, float) override {}
    void saveConversationPosition(int, int) override {}
    bool isTextSkipOn() override { return false; }
    int alternativePoint(int) override { return points; }
    void setActBranch(int) override {}
    void setActBranchRoute(const char*) override {}
    void setBackImage(int, int) override {}
    void blackOutToBack(int, int) override {}
    void blackOutToBack(int, int, float, float, float) override {}
    void blackOutToBlank() override {}
    void flashToBlank(float, float, float, const e2d::Color3B&) override {}
    void showStill(int, int, const e2d::Color3B&) override {}
    void setStillAtOnce(int, int) override {}
    void hideStill() override {}
    void showSnow(int) override {}
    void removeSnow() override {}
    void whiteOut() override {}
    void setWhiteStage() override {}
    void showSpotlight(const char*, float, float, float) override {}
    void showCharacterPicture(int, int, int, e2d::Ref*) override {}
    void addFigureBehindCharacter(const char*) override {}
    void playMusic(const char*) override {}
    void stopMusic() override {}
    void fadeOutMusic() override {}
    void fadeInMusic() override {}
    void shake(float, float, float) override {}
    void playEffectSounds(const char*, float, float) override {}
    void setCrowdLoop(const char*, bool) override {}
    void showAlternative(int) override {}
    void showAlternative(int, int) override {}
    void actEnd() override {}
    void goodEnd() override {}
    void badEnd() override {}
};

} // namespace e2d_test
