#pragma once

// Every action of the engine, for code that builds sequences of several kinds.

#include "core/actions/Action.h"
#include "core/actions/ActionEase.h"
#include "core/actions/ActionInstant.h"
#include "core/actions/ActionInterval.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Animate.h"
