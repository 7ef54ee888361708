# The Debian package, made by `cpack -G DEB` (preset "deb") from this build's install rules.
# Dependencies are dpkg-shlibdeps' reading of the executables; the only relations written here
# are what no library link can tell: the CJK font the captions need, and Qt's Chinese texts for
# its own buttons and dialogs (both files the tool reads at run time).
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(QX_DEB_FILE qx7719k-tool_${PROJECT_VERSION}_${arch}.deb PARENT_SCOPE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx7719k-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT
    "Seed 70388197 maintainers <maintainers@users.noreply.c-seed-70388197.example>")
set(CPACK_DEBIAN_FILE_NAME qx7719k-tool_${PROJECT_VERSION}_${arch}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Chinese texts (dialog buttons, the file dialog) come from the translations package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "service tool for the QX7719K soil moisture and temperature sensor")
# The synopsis is the summary above; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop tool for one QX7719K sensor on a Modbus RTU serial line (RS-485
through a USB adapter), in Simplified Chinese: it reads the live moisture and
temperature once or cyclically, reads and writes the calibration parameters,
finds and changes the bus address, stores the port, and shows every request
and reply as hexadecimal text, with a line monitor and a trend of the
readings.
.
qx7719k-cli gives the same rules to scripts; qx7719k-sim is a simulated
sensor on a pseudo-terminal for trying the tool without hardware.")
# Stripped executables, root-owned files, 0755 folders and 0644 control files whatever the
# builder's umask, as dpkg-buildpackage would make them.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
