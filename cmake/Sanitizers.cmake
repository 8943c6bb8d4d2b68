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
