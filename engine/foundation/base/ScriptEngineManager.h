#pragma once

namespace e2d {

class Ref;
class Node;

enum ScriptType
{
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

/** Node events a script engine may be told of; the values are the node's event codes. */
enum ScriptNodeEvent
{
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

enum ScriptEventType
{
    kNodeEvent = 0,
    kEditBoxEvent = 1,
};

/** A node event's data: the node and a pointer to its integer event code. */
struct BasicScriptData
{
    void* nativeObject;
    void* value;
    BasicScriptData(void* object, void* v = nullptr) : nativeObject(object), value(v) {}
};

/** An edit box's event ("began", "changed", "ended", "return") for the handler registered on
 *  the box; the name is cut to fit with its terminating zero. */
struct EditBoxScriptData
{
    int handler;
    char eventName[64];
    void* eventSource;
};

struct ScriptEvent
{
    ScriptEventType type;
    void* data;
    ScriptEvent(ScriptEventType t, void* d) : type(t), data(d) {}
};

/** What an installed script engine implements. Nothing in the game installs one. */
class ScriptEngineProtocol
{
public:
    virtual ~ScriptEngineProtocol() {}
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual void setCalledFromScript(bool called) = 0;
    virtual bool isCalledFromScript() = 0;
};

/** Singleton slot for an optional script engine; empty unless someone installs one. */
class ScriptEngineManager
{
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    /** Takes ownership; a previously installed engine is deleted. */
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    /** The installed engine, without creating the manager (null when there is none). */
    static ScriptEngineProtocol* peekScriptEngine();

    static bool sendNodeEventToScript(Node* node, int action);
    static bool sendNodeEventToScriptIfNotFromScript(Node* node, int action);
    static void sendNodeEventToScriptAlways(Node* node, int action);

    ~ScriptEngineManager();

private:
    ScriptEngineManager() : _scriptEngine(nullptr) {}
    static bool sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action);

    ScriptEngineProtocol* _scriptEngine;
};

} // namespace e2d
