#pragma once

// Small helpers shared by the engine's two-phase objects.

#define E2D_SAFE_DELETE(p)       do { delete (p); (p) = nullptr; } while (0)
#define E2D_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define E2D_SAFE_RELEASE(p)      do { if (p) { (p)->release(); } } while (0)
#define E2D_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define E2D_SAFE_RETAIN(p)       do { if (p) { (p)->retain(); } } while (0)

/** The static `create` of a class with a `bool init()`: new, init, autorelease; null and the
 *  half-built object deleted when init fails. */
#define E2D_CREATE_FUNC(Type)                 \
    static Type* create()                     \
    {                                         \
        Type* obj = new (std::nothrow) Type();\
        if (obj && obj->init())               \
        {                                     \
            obj->autorelease();               \
            return obj;                       \
        }                                     \
        delete obj;                           \
        return nullptr;                       \
    }

#define E2D_DISALLOW_COPY_AND_ASSIGN(Type) \
    Type(const Type&) = delete;            \
    Type& operator=(const Type&) = delete;
