#include "foundation/base/Ref.h"

#include <atomic>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/ScriptEngineManager.h"

namespace e2d {

namespace {
// Atomic so that objects made on a loader thread still get unique ids.
std::atomic<unsigned int> s_objectCount{0};
}

Ref::Ref() : _referenceCount(1), _id(++s_objectCount), _luaID(0), _scriptObject(nullptr)
{
}

Ref::~Ref()
{
    // Peek, do not create: a Ref destroyed during or after the manager's teardown must not
    // bring a fresh manager back to life.
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine)
        return;
    if (_luaID != 0)
        engine->removeScriptObjectByObject(this);
    else if (engine->getScriptType() == kScriptTypeJavascript)
        engine->removeScriptObjectByObject(this);
}

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace e2d
