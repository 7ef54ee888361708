# The tool as a system installs it (the Debian package, prefix /usr): the executables in bin
# (their own install rules), and here the menu entry, the icons, the AppStream entry, the user
# guide with its pictures, the manual pages, the copyright and the changelog. Files that need
# work (PNG icons rendered from the SVG, gzip -9n of manual pages and changelog, the entry and
# the AppStream file filled in) are made at build time in the build folder.
set(gen ${CMAKE_CURRENT_BINARY_DIR}/system)
set(made)

# Menu entry: found on the PATH and by icon name, so none of the folder layout's absolute paths;
# no Path key, since the tool finds everything from its own location.
set(QX_EXEC qx7719k-tool)
set(QX_TRYEXEC qx7719k-tool)
set(QX_ICON qx7719k-tool)
configure_file(qx7719k-tool.desktop.in ${gen}/qx7719k-tool.desktop.tmp @ONLY)
file(READ ${gen}/qx7719k-tool.desktop.tmp entry)
string(REGEX REPLACE "\nPath=[^\n]*" "" entry "${entry}")
file(WRITE ${gen}/qx7719k-tool.desktop "${entry}")
install(FILES ${gen}/qx7719k-tool.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Icons: the SVG as the scalable one, and PNGs rendered from it for the fixed hicolor sizes.
find_program(QX_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon ${CMAKE_CURRENT_SOURCE_DIR}/qx7719k-tool.svg)
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${gen}/icons/${size}/qx7719k-tool.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}/icons/${size}
        COMMAND ${QX_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon}
        DEPENDS ${icon} VERBATIM)
    list(APPEND made ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# AppStream: the release is the changelog's newest entry, its version and its day.
file(STRINGS changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^qx7719k-tool \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not ${PROJECT_VERSION}: ${top}")
endif()
file(STRINGS changelog trailers REGEX "^ -- ")
list(GET trailers 0 trailer)
if(NOT trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog: no date in ${trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
    set(month 0${month})
endif()
set(QX_RELEASE_DATE ${year}-${month}-${day})
configure_file(qx7719k-tool.metainfo.xml.in
               ${gen}/example.c_seed_70388197.qx7719k_tool.metainfo.xml @ONLY)
install(FILES ${gen}/example.c_seed_70388197.qx7719k_tool.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The user guide and its pictures: the 使用说明 window reads them, so they live in the package's
# data folder (which a system that drops /usr/share/doc keeps), not among its documents.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/qx7719k-tool/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qx7719k-tool/docs
        FILES_MATCHING PATTERN "*.png" PATTERN "man" EXCLUDE)

# Manual pages, one per executable, compressed as Debian wants them.
file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
foreach(page IN LISTS pages)
    get_filename_component(name ${page} NAME)
    add_custom_command(OUTPUT ${gen}/man/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${page} ${gen}/man/${name}
        COMMAND gzip -9nf ${gen}/man/${name}
        DEPENDS ${page} VERBATIM)
    list(APPEND made ${gen}/man/${name}.gz)
    install(FILES ${gen}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Debian's own documents: the copyright, and the changelog (native package: changelog.gz).
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/qx7719k-tool)
install(FILES copyright DESTINATION ${docdir})
add_custom_command(OUTPUT ${gen}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/changelog ${gen}/changelog
    COMMAND gzip -9nf ${gen}/changelog
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog VERBATIM)
list(APPEND made ${gen}/changelog.gz)
install(FILES ${gen}/changelog.gz DESTINATION ${docdir})

add_custom_target(qxsystemfiles ALL DEPENDS ${made})
