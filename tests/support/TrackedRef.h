#pragma once

#include <string>
#include <vector>

#include "foundation/base/Ref.h"

namespace e2d_test {

/** A Ref that writes its name into a log when destroyed, so tests can see who died and when. */
class TrackedRef : public e2d::Ref
{
public:
    TrackedRef(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    ~TrackedRef() override
    {
        if (_log)
            _log->push_back(_name);
    }
    const std::string& name() const { return _name; }

private:
    std::string _name;
    std::vector<std::string>* _log;
};

} // namespace e2d_test
