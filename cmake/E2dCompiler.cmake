# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Warnings on everywhere; no fast-math, and no fused multiply-add contraction so that
# float results are the same on every machine and in every build type.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(E2D_SANITIZE AND E2D_TSAN)
  message(FATAL_ERROR "E2D_SANITIZE and E2D_TSAN cannot be combined")
endif()

if(E2D_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(E2D_SANITIZE)
  # GCC's undefined-behaviour set leaves out float-to-integer overflow; ask for it by name.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Every test is a process of its own, thousands a run, and each one once paid for half a
  # million load-time relocations of its position-independent program before its first line.
  # A fixed-address program needs none; the sanitizer works the same on it.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

if(E2D_SANITIZE OR E2D_TSAN)
  # Sanitizer reports need file and line of every frame (inlined ones too), which line tables
  # give; full debug info only made these builds slower to compile and link. A later -g level
  # wins, so this holds over the build type's own -g.
  add_compile_options(-g1)
endif()

if(E2D_FUZZ)
  # Coverage instrumentation for every library the fuzz targets link, so libFuzzer sees the
  # parsers' branches and not only the target files.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
