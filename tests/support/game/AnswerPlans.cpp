/*
 * Turns the pack's manifests into test plans and replays a plan's answers to find the save state
 * at an act boundary. loadAnswerPlans copies each plan row and parses its file path into route,
 * act and letter. planPositionAt walks the choice rows of each earlier common act, consumes the
 * plan's answers in order and adds each chosen answer's point to its character's route.
 * seedSlotZero writes such a position into save slot 0.
 */
#include "support/game/AnswerPlans.h"

#include <cstdlib>
#include <map>

#include "PackManifests.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"

namespace e2d_test {

namespace {

/** "act_Horus/act20_a.plist": act 20, route 1, letter "a"; "act6.plist": act 6. */
void readPlace(const std::string& file, AnswerPlan* plan)
{
    // A path with none of these prefixes keeps route 0.
    static const std::map<std::string, int> routes = {
        {"act_Horus/", SaveDataManager::kRouteHorus},
        {"act_Medjed/", SaveDataManager::kRouteMedjed},
        {"act_Anubis/", SaveDataManager::kRouteAnubis}};
    std::string name = file;
    for (const auto& route : routes)
    {
        if (name.compare(0, route.first.size(), route.first) == 0)
        {
            plan->route = route.second;
            name = name.substr(route.first.size());
        }
    }
    // "act20_a.plist"
    plan->act = std::atoi(name.c_str() + 3);
    const size_t underscore = name.find('_');
    const size_t dot = name.find('.');
    if (underscore != std::string::npos && dot != std::string::npos && dot > underscore)
        plan->letter = name.substr(underscore + 1, dot - underscore - 1);
}

} // namespace

std::string packManifestFolder()
{
#ifdef VELMOR_MANIFEST_DIR
    return VELMOR_MANIFEST_DIR;
#else
    // Without the build's macro the folder is empty, and loading is left to report the failure.
    return std::string();
#endif
}

bool loadAnswerPlans(std::vector<AnswerPlan>* plans, std::string* error, const std::string& folder)
{
    content::PackManifests manifests;
    if (!manifests.load(folder, error))
        return false;
    plans->clear();
    for (const content::Plan& row : manifests.plans)
    {
        AnswerPlan plan;
        plan.ending = row.ending;
        plan.answers = row.answers;
        plan.file = row.file;
        plan.id = row.id;
        plan.good = row.end == "good-end";
        readPlace(row.file, &plan);
        plans->push_back(plan);
    }
    return true;
}

bool planPositionAt(const AnswerPlan& plan, int act, PlanPosition* position, std::string* error,
                    const std::string& folder)
{
    content::PackManifests manifests;
    // The manifests are loaded before the act range is checked, so a load error is the one
    // reported first.
    if (!manifests.load(folder, error))
        return false;
    if (act < 1 || act > 17)
    {
        *error = "only the common acts' boundaries are known";
        return false;
    }
    // Each common act asks the questions of its own list, in order.
    PlanPosition at;
    at.act = act;
    for (int before = 1; before < act; ++before)
    {
        const std::string key = "act" + std::to_string(before);
        // std::map orders the questions by number, and that is the order in which the plan's
        // answers are consumed. For act 3, act1's questions are answered first, then act2's.
        std::map<int, std::map<int, const content::Choice*>> questions;
        for (const content::Choice& choice : manifests.choices)
        {
            if (choice.key == key)
                questions[choice.question][choice.answer] = &choice;
        }
        for (const auto& question : questions)
        {
            // Running out of answers before reaching act ends the walk with an error, leaving
            // position unchanged.
            if (at.answersGiven >= plan.answers.size())
            {
                *error = plan.ending + ": the plan ends before act " + std::to_string(act);
                return false;
            }
            const int answer = plan.answers[at.answersGiven++];
            auto chosen = question.second.find(answer);
            if (chosen == question.second.end())
            {
                *error = plan.ending + ": no answer " + std::to_string(answer) + " to " + key +
                         " question " + std::to_string(question.first);
                return false;
            }
            // An answer whose character has no route above 0 books no points.
            const int route = StageLayer::routeOfCharacter(chosen->second->character);
            if (route > 0)
                at.points[route] += chosen->second->point;
        }
    }
    *position = at;
    return true;
}

void seedSlotZero(const PlanPosition& position, const std::string& firstName,
                  const std::string& lastName)
{
    // The batch stays alive over every write below.
    SaveDataManager::Batch batch;
    SaveDataManager::writeNewGame(firstName, lastName);
    SaveDataManager::setAct(0, position.act);
    SaveDataManager::setConversationID(0, -1);
    // Only routes Horus to Anubis are written; points[0] is never read here.
    for (int route = SaveDataManager::kRouteHorus; route <= SaveDataManager::kRouteAnubis; ++route)
        SaveDataManager::setAlternativePoint(0, route, position.points[route]);
}

} // namespace e2d_test
