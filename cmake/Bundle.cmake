# The installed layout, which the updater replaces as one folder:
#   Pendrowel Display.app/Contents/Info.plist            the version (CFBundleShortVersionString)
#   Pendrowel Display.app/Contents/MacOS/pendrowel-display
#   Pendrowel Display.app/Contents/MacOS/<libraries>     found through the executable's rpath
# Install with a prefix of the folder that holds the bundle ("/opt" or "~/Applications"), then
# sign, notarize and zip it with pendrowel-sign.

set(PENDROWEL_BUNDLE_NAME "Pendrowel Display.app")
set(PENDROWEL_BUNDLE_BUILD_DIR "${PROJECT_BINARY_DIR}/${PENDROWEL_BUNDLE_NAME}")
configure_file(${PROJECT_SOURCE_DIR}/assets/bundle/Info.plist.in
               "${PENDROWEL_BUNDLE_BUILD_DIR}/Contents/Info.plist" @ONLY)

# Installs `target` as the bundle's executable, with the Info.plist beside it.
function(pendrowel_bundle target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} RUNTIME DESTINATION "${PENDROWEL_BUNDLE_NAME}/Contents/MacOS")
    install(FILES "${PENDROWEL_BUNDLE_BUILD_DIR}/Contents/Info.plist"
            DESTINATION "${PENDROWEL_BUNDLE_NAME}/Contents")
endfunction()
