# PENDROWEL_SANITIZE: "" (none), "address" (ASan + UBSan) or "thread" (TSan).
set(PENDROWEL_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
set_property(CACHE PENDROWEL_SANITIZE PROPERTY STRINGS "" address thread)

if(PENDROWEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(PENDROWEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT PENDROWEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PENDROWEL_SANITIZE must be empty, address or thread")
endif()
