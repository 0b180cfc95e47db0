#pragma once

#include <string>
#include <vector>

namespace content {
struct PackManifests;
}

namespace e2d_test {

/**
 * The pack's answer plans (the "plans" manifest, one row per ending), read through the content
 * library's manifest reader, with what a play needs to know of each: where its ending stands
 * and what slot 0 holds at the boundary before an act.
 */
struct AnswerPlan
{
    std::string ending;
    /** The answer to each question met, in playing order. */
    std::vector<int> answers;
    /** The conversation whose end is the ending. */
    std::string file;
    int id = 0;
    bool good = false;
    /** The act, route (0 for the common acts) and letter of `file`. */
    int act = 0;
    int route = 0;
    std::string letter;
};

/** The manifests folder the build's pack was made from. */
std::string packManifestFolder();

/** Every plan of the folder's manifests, in manifest order; false with the reader's error. */
bool loadAnswerPlans(std::vector<AnswerPlan>* plans, std::string* error,
                     const std::string& folder = packManifestFolder());

/** What slot 0 holds at the start of `act` of a plan's play (acts 1 to 17): the number of
 *  answers already given and the affection points they booked, per route (index 1 to 3). */
struct PlanPosition
{
    int act = 1;
    size_t answersGiven = 0;
    int points[4] = {0, 0, 0, 0};
};
bool planPositionAt(const AnswerPlan& plan, int act, PlanPosition* position, std::string* error,
                    const std::string& folder = packManifestFolder());

/** Slot 0 at that position: a game between two acts (conversation -1), the names given. */
void seedSlotZero(const PlanPosition& position, const std::string& firstName,
                  const std::string& lastName);

} // namespace e2d_test
