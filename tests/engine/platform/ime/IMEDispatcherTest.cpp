/*
 * Tests the shared IMEDispatcher, which lets exactly one delegate receive text, grants attach and
 * detach only with consent, and sends keyboard notices to every listed delegate. RecordingDelegate
 * writes each callback, prefixed by its name, into a log shared with the test. Each check compares
 * that log with an expected sequence. The tests rely on a delegate being listed with the
 * dispatcher when it is constructed and unlisted when it is destroyed, so destroying a delegate
 * also empties the dispatcher between rows. The last test deletes delegates from inside a notice
 * and checks that the dispatcher skips them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/IMEDelegate.h"
#include "platform/IMEDispatcher.h"

using namespace e2d;

namespace {

using Log = std::vector<std::string>;

/** A text-input client that writes every call into a shared log. A consent of -1 keeps the base
 *  answer (refusal). */
class RecordingDelegate : public IMEDelegate
{
public:
    // A consent of 1 agrees, 0 refuses and -1 defers to the base class. Both consents default to
    // agreeing.
    RecordingDelegate(std::string name, Log* log, int attach = 1, int detach = 1)
        : canAttach(attach), canDetach(detach), _name(std::move(name)), _log(log)
    {
    }

    bool canAttachWithIME() override
    {
        return canAttach < 0 ? IMEDelegate::canAttachWithIME() : canAttach != 0;
    }
    bool canDetachWithIME() override
    {
        return canDetach < 0 ? IMEDelegate::canDetachWithIME() : canDetach != 0;
    }
    void didAttachWithIME() override { write("didAttach"); }
    void didDetachWithIME() override { write("didDetach"); }
    // Only len bytes are copied, so text need not be NUL-terminated. For example, "xyz" with
    // length 2 logs "insert xy".
    void insertText(const char* text, std::size_t len) override
    {
        write("insert " + std::string(text, len));
    }
    void deleteBackward() override { write("delete"); }

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notice("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notice("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notice("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notice("didHide", info); }

    // These fields are public so a row can change a consent partway through, as the detach row
    // does.
    int canAttach;
    int canDetach;
    // Runs after the notice is logged, which lets a test delete delegates, this one included,
    // while the dispatcher is still walking its list.
    std::function<void()> onNotice;
    // Keeps the address of the record passed in, so a test can check that every delegate saw the
    // same object.
    IMEKeyboardNotificationInfo* lastInfo = nullptr;

private:
    void write(const std::string& what) { _log->push_back(_name + " " + what); }
    void notice(const char* what, IMEKeyboardNotificationInfo& info)
    {
        write(what);
        lastInfo = &info;
        if (onNotice)
            onNotice();
    }

    std::string _name;
    Log* _log;
};

// Every row and test shares one dispatcher, so each must leave no delegate listed or attached when
// it ends.
IMEDispatcher* ime()
{
    return IMEDispatcher::sharedDispatcher();
}

/** One row: delegates "a" then "b" (so "b" is the newer), with their consents, then the steps. */
struct Row
{
    // what labels the row in failure traces. The four ints are the consents for "a" and "b", and
    // steps gets the delegate map so it can destroy one partway through.
    const char* what;
    int attachA, detachA, attachB, detachB;
    std::function<void(std::map<std::string, std::unique_ptr<RecordingDelegate>>&, Log&)> steps;
    Log expected;
};

// Returned booleans go into the same log as the callbacks, so their order relative to didAttach
// and didDetach is checked too.
void result(Log& log, const char* what, bool value)
{
    log.push_back(std::string(what) + (value ? " true" : " false"));
}

TEST(IMEDispatcherTest, AttachDetachAndText)
{
    using Delegates = std::map<std::string, std::unique_ptr<RecordingDelegate>>;
    const Row rows[] = {
        {"base consents never attach, so text goes nowhere", -1, -1, -1, -1,
         [](Delegates& d, Log& log) {
             result(log, "attach a", d["a"]->attachWithIME());
             ime()->dispatchInsertText("x", 1);
             ime()->dispatchDeleteBackward();
         },
         {"attach a false"}},
        {"the attached delegate alone gets text and deletions", 1, 1, 1, 1,
         [](Delegates& d, Log& log) {
             result(log, "attach a", d["a"]->attachWithIME());
             // The length counts bytes, so 3 covers the first three bytes and drops the trailing
             // "!".
             ime()->dispatchInsertText("h\xC3\xA9!", 3);
             ime()->dispatchDeleteBackward();
         },
         {"a didAttach", "attach a true", "a insert h\xC3\xA9", "a delete"}},
        {"re-attaching the attached delegate detaches then attaches it", 1, 1, 1, 1,
         [](Delegates& d, Log& log) {
             // Attaching again detaches first, so the log shows didDetach before the second
             // didAttach.
             d["a"]->attachWithIME();
             result(log, "again", d["a"]->attachWithIME());
         },
         {"a didAttach", "a didDetach", "a didAttach", "again true"}},
        {"re-attaching needs its consent to detach", 1, 0, 1, 1,
         [](Delegates& d, Log& log) {
             d["a"]->attachWithIME();
             result(log, "again", d["a"]->attachWithIME());
         },
         {"a didAttach", "again false"}},
        {"a swap needs the old delegate's consent to detach", 1, 0, 1, 1,
         [](Delegates& d, Log& log) {
             d["a"]->attachWithIME();
             result(log, "attach b", d["b"]->attachWithIME());
             ime()->dispatchInsertText("t", 1);
         },
         {"a didAttach", "attach b false", "a insert t"}},
        {"a swap needs the new delegate's consent to attach", 1, 1, 0, 1,
         [](Delegates& d, Log& log) {
             d["a"]->attachWithIME();
             result(log, "attach b", d["b"]->attachWithIME());
             ime()->dispatchInsertText("t", 1);
         },
         {"a didAttach", "attach b false", "a insert t"}},
        {"with both consents the swap detaches the old one first", 1, 1, 1, 1,
         [](Delegates& d, Log& log) {
             d["a"]->attachWithIME();
             result(log, "attach b", d["b"]->attachWithIME());
             ime()->dispatchInsertText("t", 1);
         },
         {"a didAttach", "a didDetach", "b didAttach", "attach b true", "b insert t"}},
        {"detach: only the attached delegate, only with its consent", 1, 0, 1, 1,
         [](Delegates& d, Log& log) {
             // b is not attached, so its detach fails. a refuses until its consent becomes 1, and
             // a second detach finds nothing attached. After that, text and deletions reach no
             // one.
             d["a"]->attachWithIME();
             result(log, "detach b", d["b"]->detachWithIME());
             result(log, "detach a refusing", d["a"]->detachWithIME());
             d["a"]->canDetach = 1;
             result(log, "detach a", d["a"]->detachWithIME());
             result(log, "detach a again", d["a"]->detachWithIME());
             ime()->dispatchInsertText("t", 1);
             ime()->dispatchDeleteBackward();
         },
         {"a didAttach", "detach b false", "detach a refusing false", "a didDetach",
          "detach a true", "detach a again false"}},
        {"destroying the attached delegate drops later text; the next attach finds none", 1, 1,
         1, 1,
         [](Delegates& d, Log& log) {
             d["a"]->attachWithIME();
             // Erasing destroys a while it is attached. Later input is dropped, and b attaches
             // without any didDetach from a.
             d.erase("a");
             ime()->dispatchInsertText("t", 1);
             ime()->dispatchDeleteBackward();
             result(log, "attach b", d["b"]->attachWithIME());
         },
         {"a didAttach", "b didAttach", "attach b true"}},
        {"null text and length 0 call nothing; the length is honoured", 1, 1, 1, 1,
         [](Delegates& d, Log&) {
             d["a"]->attachWithIME();
             ime()->dispatchInsertText("x", 0);
             // A null pointer with a nonzero length is ignored, just like a zero length.
             ime()->dispatchInsertText(nullptr, 3);
             ime()->dispatchInsertText("xyz", 2);
         },
         {"a didAttach", "a insert xy"}},
        {"null and unlisted delegates are ignored", 1, 1, 1, 1,
         [](Delegates& d, Log& log) {
             ime()->addDelegate(nullptr);
             ime()->removeDelegate(nullptr);
             result(log, "attach null", ime()->attachDelegateWithIME(nullptr));
             result(log, "detach null", ime()->detachDelegateWithIME(nullptr));
             // Removing a twice does no harm. While a is unlisted its attach fails, and listing it
             // again makes attach work.
             ime()->removeDelegate(d["a"].get());
             ime()->removeDelegate(d["a"].get());
             result(log, "attach unlisted", d["a"]->attachWithIME());
             ime()->addDelegate(d["a"].get());
             result(log, "attach listed again", d["a"]->attachWithIME());
         },
         {"attach null false", "detach null false", "attach unlisted false", "a didAttach",
          "attach listed again true"}},
        {"removing the attached delegate detaches it silently", 1, 1, 1, 1,
         [](Delegates& d, Log&) {
             d["a"]->attachWithIME();
             // Removal logs no didDetach, so b later attaches with nothing to detach.
             ime()->removeDelegate(d["a"].get());
             ime()->dispatchInsertText("t", 1);
             d["b"]->attachWithIME();
         },
         {"a didAttach", "b didAttach"}},
    };

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Log log;
        Delegates delegates;
        // Each row gets new delegates and a new log. "a" is created first, so "b" is the newer
        // one.
        delegates["a"] = std::make_unique<RecordingDelegate>("a", &log, row.attachA, row.detachA);
        delegates["b"] = std::make_unique<RecordingDelegate>("b", &log, row.attachB, row.detachB);
        row.steps(delegates, log);
        EXPECT_EQ(log, row.expected);
    }
}

TEST(IMEDispatcherTest, NoticesReachEveryDelegateNewestFirstAttachedOrNot)
{
    Log log;
    RecordingDelegate a("a", &log);
    RecordingDelegate b("b", &log);
    RecordingDelegate c("c", &log);
    // Adding a listed delegate again neither duplicates nor moves it, so each notice still logs
    // three lines in c, b, a order.
    ime()->addDelegate(&a); // already listed: stays listed once, in its place
    // Attaching b shows that notices ignore attachment. Clearing the log drops the didAttach line.
    ASSERT_TRUE(b.attachWithIME());
    log.clear();

    IMEKeyboardNotificationInfo info;
    info.begin = Rect(0, -216, 320, 216);
    info.end = Rect(0, 0, 320, 216);
    info.duration = 0.25f;
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidShow(info);
    ime()->dispatchKeyboardWillHide(info);
    ime()->dispatchKeyboardDidHide(info);

    EXPECT_EQ(log, (Log{"c willShow", "b willShow", "a willShow", "c didShow", "b didShow",
                        "a didShow", "c willHide", "b willHide", "a willHide", "c didHide",
                        "b didHide", "a didHide"}));
    for (RecordingDelegate* d : {&a, &b, &c})
        EXPECT_EQ(d->lastInfo, &info) << "the same record, not a copy";
    EXPECT_EQ(a.lastInfo->duration, 0.25f);
    EXPECT_TRUE(a.lastInfo->begin.equals(Rect(0, -216, 320, 216)));
}

// The base getContentText returns a reference to one empty string that every delegate shares.
TEST(IMEDispatcherTest, BaseContentTextIsOneSharedEmptyString)
{
    Log log;
    RecordingDelegate a("a", &log);
    RecordingDelegate b("b", &log);
    EXPECT_TRUE(a.getContentText().empty());
    EXPECT_EQ(&a.getContentText(), &b.getContentText());
}

// A notice callback may destroy delegates, itself included: those not yet reached are skipped,
// and nothing destroyed is called.
TEST(IMEDispatcherTest, DelegatesDestroyedDuringANoticeAreSkipped)
{
    struct Case
    {
        const char* what;
        bool nested; // destroy from inside a second notice posted by the callback
        Log expected;
    };
    // In the first case c is the newest, so it is reached first; it deletes b and itself, and only
    // a is reached after it. In the second case c's willShow posts didShow. In that inner walk c's
    // callback deletes b, the walk goes on to a, and then the outer walk skips b and reaches a.
    const Case cases[] = {
        {"c destroys itself and the next one, b", false, {"c willShow", "a willShow"}},
        {"c posts another notice whose walk destroys b",
         true,
         {"c willShow", "c didShow", "a didShow", "a willShow"}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Log log;
        RecordingDelegate a("a", &log);
        // b and c are created on the heap so the callbacks can delete them. a lives on the stack
        // until the end of the iteration.
        auto* b = new RecordingDelegate("b", &log);
        auto* front = new RecordingDelegate("c", &log);
        IMEKeyboardNotificationInfo info;
        bool done = false;
        if (c.nested)
        {
            front->onNotice = [&]() {
                if (done)
                {
                    delete b;
                    return;
                }
                done = true;
                ime()->dispatchKeyboardDidShow(info);
            };
        }
        else
        {
            front->onNotice = [&]() {
                delete b;
                delete front;
            };
        }

        ime()->dispatchKeyboardWillShow(info);
        EXPECT_EQ(log, c.expected);
        // In the nested case the callbacks never delete c, so it is deleted here.
        if (c.nested)
            delete front;
    }
}

} // namespace
