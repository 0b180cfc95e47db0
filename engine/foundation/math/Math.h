#pragma once

// Every math, geometry and colour type of the engine in one include.

#include "foundation/math/AffineTransform.h"
#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/GeometryFromString.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/MathUtil.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Types.h"
#include "foundation/math/Vec2.h"
#include "foundation/math/Vec3.h"
#include "foundation/math/Vec4.h"
