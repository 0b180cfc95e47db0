#pragma once

/**
 * The owner of a loading screen: told once the gauge is full, it replaces the scene with the
 * game scene. The title menu, the name entry and the chapter end implement it.
 */
class LoadingDelegate
{
public:
    virtual ~LoadingDelegate() = default;

    virtual void loadingCompleted() = 0;
};
