# The installed layout, which the updater replaces as one folder:
#   Pendrowel Display.app/Contents/Info.plist            the version (CFBundleShortVersionString)
#   Pendrowel Display.app/Contents/MacOS/pendrowel-display
#   Pendrowel Display.app/Contents/MacOS/<libraries>     found through the executable's rpath
#   Pendrowel Display.app/Contents/Resources/fonts/      the program's own fonts and their licences
#   Pendrowel Display.app/Contents/Resources/pendrowel-display.svg   the icon of its desktop entry
# `cmake --install <build> --component bundle --prefix <folder>` puts the bundle into <folder>;
# scripts/release signs, notarizes and zips it with pendrowel-sign.

set(PENDROWEL_BUNDLE_NAME "Pendrowel Display.app")
set(PENDROWEL_BUNDLE_BUILD_DIR "${PROJECT_BINARY_DIR}/${PENDROWEL_BUNDLE_NAME}")
configure_file(${PROJECT_SOURCE_DIR}/assets/bundle/Info.plist.in
               "${PENDROWEL_BUNDLE_BUILD_DIR}/Contents/Info.plist" @ONLY)

# Installs `target` as the bundle's executable, with the Info.plist, fonts and icon beside it.
function(pendrowel_bundle target)
    set(contents "${PENDROWEL_BUNDLE_NAME}/Contents")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} RUNTIME DESTINATION "${contents}/MacOS" COMPONENT bundle)
    install(FILES "${PENDROWEL_BUNDLE_BUILD_DIR}/Contents/Info.plist"
            DESTINATION "${contents}" COMPONENT bundle)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/fonts/"
            DESTINATION "${contents}/Resources/fonts" COMPONENT bundle)
    install(FILES "${PROJECT_SOURCE_DIR}/assets/bundle/pendrowel-display.svg"
            DESTINATION "${contents}/Resources" COMPONENT bundle)
endfunction()
