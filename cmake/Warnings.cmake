# Warnings are errors by default so that a warning never lands; a local experiment can turn it off.
option(PENDROWEL_WERROR "Treat compiler warnings as errors" ON)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(PENDROWEL_WERROR)
    add_compile_options(-Werror)
endif()
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch the .cpp files are included, and GCC takes them for headers: it would warn that a
    # coroutine frame made in one of them uses a type of that file's anonymous namespace.
    add_compile_options(-Wno-subobject-linkage)
endif()
