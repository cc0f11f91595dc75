# Install rules and the Debian package. The program folder keeps the shipped layout: the programs,
# "Pref.ini" and "Resources/" side by side (/usr/lib/tavdesk). "Pref.ini" is a link to the
# configuration file /etc/tavdesk/Pref.ini, which an upgrade keeps; "Resources/" is a link to the
# architecture-independent pictures and sounds in /usr/share/tavdesk. Tavdesk and Tavctl are on the
# PATH through links in /usr/bin. Test, benchmark and simulator programs are not installed.
#
# Destinations are relative to the root of the installed system: `cmake --install build --prefix /`
# or the package built by `cpack` (scripts/package).

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Root of the installed layout" FORCE)
endif()

set(TAV_PKG_NAME tavdesk)
set(TAV_APP_ID kr.tavelo.tavdesk)
set(TAV_INSTALL_PROGRAMS usr/lib/${TAV_PKG_NAME})
set(TAV_INSTALL_DATA usr/share/${TAV_PKG_NAME})
set(TAV_INSTALL_DOC usr/share/doc/${TAV_PKG_NAME})
set(TAV_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(TAV_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${TAV_PACKAGING_OUT}")

# The programs that ship.
set(tav_shipped Tavdesk Tavfloat Tavlogs Tavctl)
install(TARGETS ${tav_shipped} RUNTIME DESTINATION ${TAV_INSTALL_PROGRAMS})
# The desk's sound module, which it opens at its first play; in a folder of its own, not one that
# ldconfig looks at.
install(TARGETS tavdesk-sound LIBRARY DESTINATION ${TAV_INSTALL_PROGRAMS}/modules)

install(DIRECTORY resources/ DESTINATION ${TAV_INSTALL_DATA}/Resources
        FILES_MATCHING PATTERN "*.png" PATTERN "*.wav")
install(FILES "${TAV_PACKAGING_DIR}/Pref.ini" DESTINATION etc/${TAV_PKG_NAME})

# Links inside /usr are relative, so that they also resolve below a staging root (dpkg-deb -x, cpack).
function(tav_install_link target link)
  install(CODE "
    set(tav_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(tav_link_dir \"\${tav_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${tav_link_dir}\")
    file(REMOVE \"\${tav_link}\")
    file(CREATE_LINK \"${target}\" \"\${tav_link}\" SYMBOLIC)
    message(STATUS \"Link: \${tav_link} -> ${target}\")")
endfunction()
# Across top-level folders a link is absolute, as Debian's policy asks.
tav_install_link(/etc/${TAV_PKG_NAME}/Pref.ini ${TAV_INSTALL_PROGRAMS}/Pref.ini)
tav_install_link(../../share/${TAV_PKG_NAME}/Resources ${TAV_INSTALL_PROGRAMS}/Resources)
tav_install_link(../lib/${TAV_PKG_NAME}/Tavdesk usr/bin/Tavdesk)
tav_install_link(../lib/${TAV_PKG_NAME}/Tavctl usr/bin/Tavctl)

# Menu entry, icons in the hicolor theme, AppStream metadata.
install(FILES "${TAV_PACKAGING_DIR}/${TAV_APP_ID}.desktop" DESTINATION usr/share/applications)
install(FILES "${TAV_PACKAGING_DIR}/${TAV_APP_ID}.metainfo.xml" DESTINATION usr/share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES "${TAV_PACKAGING_DIR}/icons/${size}x${size}/${TAV_APP_ID}.png"
          DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the package's documents, compressed without time stamps (reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(HELP2MAN_PROGRAM help2man)
set(tav_doc_outputs)
function(tav_gzip input output)
  add_custom_command(OUTPUT "${output}" COMMAND "${GZIP_PROGRAM}" -n -9 -c "${input}" > "${output}"
                     DEPENDS "${input}" VERBATIM)
endfunction()
tav_gzip("${TAV_PACKAGING_DIR}/Tavdesk.1" "${TAV_PACKAGING_OUT}/Tavdesk.1.gz")
tav_gzip("${TAV_PACKAGING_DIR}/changelog" "${TAV_PACKAGING_OUT}/changelog.gz")
list(APPEND tav_doc_outputs "${TAV_PACKAGING_OUT}/Tavdesk.1.gz" "${TAV_PACKAGING_OUT}/changelog.gz")
if(HELP2MAN_PROGRAM)
  # Tavctl's page is made from its own usage texts, so the two cannot drift apart.
  add_custom_command(
    OUTPUT "${TAV_PACKAGING_OUT}/Tavctl.1"
    COMMAND "${HELP2MAN_PROGRAM}" --no-info --no-discard-stderr --version-option=version
            --name=${TAV_PKG_NAME}\ support\ tool --section=1 --output=${TAV_PACKAGING_OUT}/Tavctl.1
            $<TARGET_FILE:Tavctl>
    DEPENDS Tavctl VERBATIM)
  tav_gzip("${TAV_PACKAGING_OUT}/Tavctl.1" "${TAV_PACKAGING_OUT}/Tavctl.1.gz")
  list(APPEND tav_doc_outputs "${TAV_PACKAGING_OUT}/Tavctl.1.gz")
  install(FILES "${TAV_PACKAGING_OUT}/Tavctl.1.gz" DESTINATION usr/share/man/man1)
else()
  message(STATUS "help2man not found: Tavctl's manual page is not made")
endif()
add_custom_target(tav_package_docs ALL DEPENDS ${tav_doc_outputs})
# Everything the install rules take from the build tree: scripts/package builds this one target, so
# a package made from an empty build folder has every program the rules install.
add_custom_target(tav_package_contents)
add_dependencies(tav_package_contents ${tav_shipped} tavdesk-sound tav_package_docs)
install(FILES "${TAV_PACKAGING_OUT}/Tavdesk.1.gz" DESTINATION usr/share/man/man1)
install(FILES "${TAV_PACKAGING_OUT}/changelog.gz" "${TAV_PACKAGING_DIR}/copyright" DESTINATION ${TAV_INSTALL_DOC})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TAV_PKG_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_PACKAGE_CONTACT "Tavdesk maintainers <pcdesk@tavelo.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restaurant order desk for a food-delivery platform")
set(CPACK_PACKAGE_DESCRIPTION
    "The order desk a restaurant owner keeps open at the counter: it logs in to\n the delivery platform's order server, polls for new orders of all the owner's\n shops, rings until the owner reacts, keeps every order enciphered in a local\n database and prints customer and store copies on ESC/POS receipt printers or\n any system printer. Its texts are Korean.\n\n A receipt printer on a serial or USB port needs the user in the port's\n group: sudo usermod -aG dialout,lp USER, then log in again.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the xcb platform plug-in (libqt6gui6), the
# multimedia back-ends (libqt6multimedia6; the sound module names the library itself), libcurl (the
# desk opens it on its first request), libcups (at the first spooler job), SQLite (at the first
# database), libcrypto (libssl3: the cipher opens it at its first use), libsecret (QtKeychain opens it
# by name to reach the keychain) and the fonts the windows name. A keyring is recommended: without one
# the remembered password stays in the settings file.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6gui6 (>= 6.4), libqt6multimedia6 (>= 6.4), libcurl4 (>= 7.85), libcups2, libsqlite3-0, libssl3, libsecret-1-0, fonts-nanum, fonts-nanum-coding, fonts-nanum-extra")
# pactl (pulseaudio-utils) tells the desk whether the sound output is muted or at zero.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, pulseaudio-utils, cups-client, gnome-keyring | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${TAV_PACKAGING_DIR}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)
