# lld links the test executables, some 200 MB with their debug information, in about a third of
# the default linker's time; without it the default linker does.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" PENDROWEL_LINKER_LLD)
if(PENDROWEL_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
endif()
