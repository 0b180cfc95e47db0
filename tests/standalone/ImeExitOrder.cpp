// A text-input client released by a static object's destructor at exit must still find a working
// dispatcher to leave. The holder below is constructed before the dispatcher's first use, so it is
// destroyed after anything the dispatcher's first use could have registered for destruction.
// Exit status 0 means the late removal worked; a crash or a sanitizer report fails the test.

#include <cstdio>
#include <cstdlib>

#include "platform/IMEDelegate.h"
#include "platform/IMEDispatcher.h"

namespace {

class Client : public e2d::IMEDelegate
{
public:
    explicit Client(int* texts) : _texts(texts) {}
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char*, std::size_t) override { ++*_texts; }
    void keyboardWillShow(e2d::IMEKeyboardNotificationInfo&) override { ++*_texts; }

private:
    int* _texts;
};

void fail(const char* why)
{
    std::fprintf(stderr, "ImeExitOrder: %s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
}

struct Holder
{
    Client* attached = nullptr;
    Client* other = nullptr;
    int attachedTexts = 0;
    int otherTexts = 0;

    ~Holder()
    {
        e2d::IMEDispatcher* dispatcher = e2d::IMEDispatcher::sharedDispatcher();
        delete attached;
        // The deleted client must be gone: text now goes nowhere, notices reach only the other.
        dispatcher->dispatchInsertText("late", 4);
        e2d::IMEKeyboardNotificationInfo info;
        dispatcher->dispatchKeyboardWillShow(info);
        if (otherTexts != 1)
            fail("the remaining client missed the notice");
        if (!other->attachWithIME())
            fail("a late attach failed");
        delete other;
    }
};

Holder holder;

} // namespace

int main()
{
    holder.attached = new Client(&holder.attachedTexts);
    holder.other = new Client(&holder.otherTexts);
    if (!holder.attached->attachWithIME())
        fail("attach failed");
    e2d::IMEDispatcher::sharedDispatcher()->dispatchInsertText("x", 1);
    if (holder.attachedTexts != 1)
        fail("text did not reach the attached client");
    return 0;
}
