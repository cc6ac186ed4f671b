# What `cmake --install` (and so the .deb) puts where, in the GNU layout: the two programs in bin,
# the menu entry, icons and metadata under share, the man pages and the Debian documents.

include(GNUInstallDirs)

# The desktop knows the window by this name: its menu entry, icon and metadata. The program asks
# the icon theme for it (APPLICATION_ID in src/ui/desktop_identity.h).
set(TOLVANE_APP_ID org.tolvane.Tolvane)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS tolvane tolvane-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(APPLE OR WIN32)
    # Menus, icon themes and man pages below are the free desktops' (docs/packaging.md sketches
    # the other systems).
    return()
endif()

install(FILES ${packaging_dir}/${TOLVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/${TOLVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# "Resize with Tolvane" in the context menus of Dolphin and Nemo.
install(FILES ${packaging_dir}/tolvane-resize.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${packaging_dir}/tolvane.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)

set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tolvane-icon.svg
        DESTINATION ${icon_theme_dir}/scalable/apps RENAME ${TOLVANE_APP_ID}.svg)
# resources/make-icon.sh renders one PNG per size of the theme.
file(GLOB icon_pngs ${PROJECT_SOURCE_DIR}/resources/icons/tolvane-*.png)
foreach(png IN LISTS icon_pngs)
    string(REGEX REPLACE ".*tolvane-([0-9]+)\\.png$" "\\1" size ${png})
    install(FILES ${png} DESTINATION ${icon_theme_dir}/${size}x${size}/apps
            RENAME ${TOLVANE_APP_ID}.png)
endforeach()

# Man pages and the changelog are installed compressed, without the name and time stamp gzip
# would otherwise record, so that two builds of the same sources give the same package.
set(compressed_dir ${PROJECT_BINARY_DIR}/compressed)
set(compressed_files)
function(tolvane_compress source)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${compressed_dir}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${compressed_dir}/${name}
        COMMAND gzip -9nf ${compressed_dir}/${name}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    set(compressed_files ${compressed_files} ${compressed_dir}/${name}.gz PARENT_SCOPE)
endfunction()
tolvane_compress(${packaging_dir}/man/tolvane.1)
tolvane_compress(${packaging_dir}/man/tolvane-batch.1)
tolvane_compress(${packaging_dir}/debian/changelog)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files})

install(FILES ${compressed_dir}/tolvane.1.gz ${compressed_dir}/tolvane-batch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named after the package, where Debian looks, not after the project as CMAKE_INSTALL_DOCDIR is.
install(FILES ${compressed_dir}/changelog.gz ${packaging_dir}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane)

# The release the metadata and the changelog announce is the project's version.
file(READ ${packaging_dir}/${TOLVANE_APP_ID}.metainfo.xml metainfo)
file(STRINGS ${packaging_dir}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\""
   OR NOT changelog_top MATCHES "^tolvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "Version ${PROJECT_VERSION} needs its release in "
        "packaging/${TOLVANE_APP_ID}.metainfo.xml and its entry at the top of packaging/debian/changelog")
endif()
