#pragma once

// Every math, geometry and colour type of the engine in one include.

#include "core/math/AffineTransform.h"
#include "core/math/BlendFunc.h"
#include "core/math/Color.h"
#include "core/math/GeometryFromString.h"
#include "core/math/Mat4.h"
#include "core/math/MathUtil.h"
#include "core/math/Rect.h"
#include "core/math/Size.h"
#include "core/math/Types.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
