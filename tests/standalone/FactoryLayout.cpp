// A program that never names the ui layout class asks the object factory for "Layout": the
// engine library must have linked the class (and its factory entry) in all the same.
// Exit status 0 means a layout came back; anything else fails the test.

#include <cstdio>
#include <string>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/ObjectFactory.h"
#include "director/Director.h"
#include "scene/Node.h"

int main()
{
    e2d::ObjectFactory* factory = e2d::ObjectFactory::getInstance();
    if (!factory->isRegistered("Layout"))
    {
        std::fprintf(stderr, "FactoryLayout: \"Layout\" is not registered\n");
        return 1;
    }
    auto* node = dynamic_cast<e2d::Node*>(factory->createObject("Layout"));
    const std::string description = node ? node->getDescription() : std::string();
    if (description != "Layout")
    {
        std::fprintf(stderr, "FactoryLayout: the factory made \"%s\"\n", description.c_str());
        return 1;
    }
    if (factory->createObject("NoSuchClass") != nullptr)
    {
        std::fprintf(stderr, "FactoryLayout: an unknown name made an object\n");
        return 1;
    }
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    e2d::Director* director = e2d::Director::getInstance();
    director->end();
    director->mainLoop();
    return 0;
}
