# Installation layout and the Debian package (CPack). Included from the top-level CMakeLists.
#
#   /usr/bin/kestrava, /usr/bin/kestrava-cli
#   /usr/lib/kestrava/libkestrava_app.so   private: found through the program's run path
#   /usr/share/{applications,metainfo,icons/hicolor,man/man1,doc/kestrava}
#
# The package is made from an already built tree (`cpack` in it), stripped on the way, so the
# test build and the package are the same compile.

set(KESTRAVA_APP_ID "org.kestrava.Kestrava")
set(KESTRAVA_PRIVATE_LIBDIR "lib/kestrava")
set(KESTRAVA_PACKAGE_MAINTAINER "The Kestrava team <team@kestrava.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set_target_properties(kestrava PROPERTIES INSTALL_RPATH "$ORIGIN/../${KESTRAVA_PRIVATE_LIBDIR}")
install(TARGETS kestrava kestrava-cli RUNTIME DESTINATION bin)
install(TARGETS app LIBRARY DESTINATION ${KESTRAVA_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(pkg ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(gen ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The changelog's newest entry must be this version: the one place is project().
file(STRINGS ${pkg}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^kestrava \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog must start with an entry for ${PROJECT_VERSION}")
endif()

configure_file(${pkg}/${KESTRAVA_APP_ID}.metainfo.xml.in ${gen}/${KESTRAVA_APP_ID}.metainfo.xml
               @ONLY)
configure_file(${pkg}/man/kestrava.1 ${gen}/kestrava.1 @ONLY)
configure_file(${pkg}/man/kestrava-cli.1 ${gen}/kestrava-cli.1 @ONLY)

# Manual pages and the changelog are shipped compressed, without a time stamp inside.
set(compressed)
foreach(src IN ITEMS ${gen}/kestrava.1 ${gen}/kestrava-cli.1 ${pkg}/changelog)
    get_filename_component(name ${src} NAME)
    add_custom_command(OUTPUT ${gen}/${name}.gz
                       COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${src} ${gen}/${name}.gz
                       DEPENDS ${src} VERBATIM)
    list(APPEND compressed ${gen}/${name}.gz)
endforeach()
add_custom_target(kestrava_package_files ALL DEPENDS ${compressed})

install(FILES ${pkg}/${KESTRAVA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${gen}/${KESTRAVA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${pkg}/icons/kestrava.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 64 128 256)
    install(FILES ${pkg}/icons/kestrava-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kestrava.png)
endforeach()
install(FILES ${gen}/kestrava.1.gz ${gen}/kestrava-cli.1.gz DESTINATION share/man/man1)
install(FILES ${pkg}/copyright ${gen}/changelog.gz DESTINATION share/doc/kestrava)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrava)
set(CPACK_PACKAGE_VENDOR "The Kestrava team")
set(CPACK_PACKAGE_CONTACT "${KESTRAVA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale and bookkeeping for small shops")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrava is an offline till and bookkeeping program for small retailers,\n\
vendors and traders. Prices are held in US dollars; customers pay in US\n\
dollars, South African rand or Zimbabwe Gold at rates the owner sets, in\n\
cash, by mobile money or on credit. It keeps the catalogue and stock, a\n\
credit book, supplier accounts and expenses, and makes period reports.\n\
Two devices exchange encrypted sync files carried by hand; no network or\n\
server is needed. kestrava-cli works on the same data from scripts.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kestrava_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRAVA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${KESTRAVA_PRIVATE_LIBDIR})
# Loaded as plug-ins, so no binary names them: the display platforms and the fonts text is
# drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts: installing, upgrading and removing touch nothing of a user's data.
set(CPACK_POST_BUILD_SCRIPTS ${pkg}/no-ldconfig-scripts.cmake)
include(CPack)
