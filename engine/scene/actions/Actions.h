#pragma once

// Every action of the engine, for code that builds sequences of several kinds.

#include "scene/actions/Action.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "scene/actions/Animate.h"
