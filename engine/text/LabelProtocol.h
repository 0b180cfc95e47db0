#pragma once

#include <string>

namespace e2d {

/** What every text node answers: the text it shows, as UTF-8. */
class LabelProtocol
{
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace e2d
