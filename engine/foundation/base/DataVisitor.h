#pragma once

namespace e2d {

class Ref;
class __String;
class __Dictionary;
class __Array;

/** What the reference-counted containers hand themselves to in `acceptVisitor`. Nothing in the
 *  engine walks them this way yet, so every operation does nothing unless a subclass says so. */
class DataVisitor
{
public:
    virtual ~DataVisitor() {}

    virtual void visitObject(const Ref* /*object*/) {}
    virtual void visit(const __String* /*string*/) {}
    virtual void visit(const __Dictionary* /*dictionary*/) {}
    virtual void visit(const __Array* /*array*/) {}
};

} // namespace e2d
