#include "foundation/base/ScriptEngineManager.h"

namespace e2d {

namespace {
ScriptEngineManager* s_sharedManager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_sharedManager)
        s_sharedManager = new ScriptEngineManager();
    return s_sharedManager;
}

void ScriptEngineManager::destroyInstance()
{
    if (s_sharedManager)
    {
        delete s_sharedManager;
        s_sharedManager = nullptr;
    }
}

ScriptEngineProtocol* ScriptEngineManager::peekScriptEngine()
{
    return s_sharedManager ? s_sharedManager->_scriptEngine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager()
{
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine)
{
    if (engine == _scriptEngine)
        return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine()
{
    // Cleared before the delete so that Refs destroyed by the engine's destructor do not
    // call back into a half-destroyed engine.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action)
{
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

// Callers only use these while an engine is installed; without one they report "not handled"
// rather than dereferencing an empty slot.
bool ScriptEngineManager::sendNodeEventToScript(Node* node, int action)
{
    ScriptEngineProtocol* engine = peekScriptEngine();
    if (!engine)
        return false;
    if (engine->isCalledFromScript())
    {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToScriptIfNotFromScript(Node* node, int action)
{
    ScriptEngineProtocol* engine = peekScriptEngine();
    if (!engine || engine->isCalledFromScript())
        return false;
    return sendNodeEvent(engine, node, action);
}

void ScriptEngineManager::sendNodeEventToScriptAlways(Node* node, int action)
{
    ScriptEngineProtocol* engine = peekScriptEngine();
    if (engine)
        sendNodeEvent(engine, node, action);
}

} // namespace e2d
