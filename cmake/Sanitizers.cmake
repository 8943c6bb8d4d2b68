# PENDROWEL_SANITIZE: "" (none), "address" (ASan + UBSan) or "thread" (TSan).
set(PENDROWEL_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
set_property(CACHE PENDROWEL_SANITIZE PROPERTY STRINGS "" address thread)

if(PENDROWEL_SANITIZE STREQUAL "address")
    # GCC leaves float-cast-overflow out of "undefined": a double too large (or NaN) for the
    # integer it is cast to is undefined behaviour all the same.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(PENDROWEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT PENDROWEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PENDROWEL_SANITIZE must be empty, address or thread")
endif()

# Clang's sanitizer runtimes name a report's functions through llvm-symbolizer, which they look up
# on PATH under its plain name only; Debian installs it as llvm-symbolizer-16. Without the names,
# suppressions that match a function (tests/support) miss, and reports show bare addresses.
if(NOT PENDROWEL_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    string(REGEX MATCH "^[0-9]+" clang_major "${CMAKE_CXX_COMPILER_VERSION}")
    find_program(PENDROWEL_SYMBOLIZER NAMES llvm-symbolizer-${clang_major} llvm-symbolizer REQUIRED)
endif()
