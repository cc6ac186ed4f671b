# The Debian package of what cmake/Install.cmake installs: `cpack -G DEB` in a build folder
# (scripts/package.sh does it all) writes tolvane_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tolvane developers")
# The project holds no mail address; ".invalid" is the top-level name reserved (RFC 2606) for
# addresses that can never be real, and a valid address is what the Maintainer field must hold.
# packaging/debian/changelog signs with the same.
set(CPACK_PACKAGE_CONTACT "The Tolvane developers <no-address@tolvane.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories created while staging get the usual modes whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt's own French texts for its dialogs and buttons; Wayland sessions without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image resizer with a window and a command")
# CPack puts the summary first as the synopsis, then this, indented, with "." for empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane resizes and converts, in one pass, every image lying directly in a
folder and writes the results into another folder: by a percentage, to fit
a box keeping the aspect ratio, to an exact size padded on a colour, or not
at all, as JPEG, WebP, PNG or each file's own format. It reads PNG, JPEG,
BMP, WebP, TIFF and GIF.

The window speaks English and French and keeps named size presets; file
managers can open a folder in it. tolvane-batch converts a folder the same
way from the command line.")

include(CPack)
