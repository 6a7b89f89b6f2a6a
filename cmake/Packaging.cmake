# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` and the Debian package add beside the programs and their data: the man
# pages (written in scdoc, made into roff here), the desktop entry, the AppStream metainfo, the
# project file's MIME type, the icons, the copyright and the changelog. The release (version and
# date) comes from the changelog's first entry, which must name the project's version; the web
# page from res/link.ini.

# The project's web page is the one the program's home-page button opens: link.ini's.
file(STRINGS ${PROJECT_SOURCE_DIR}/res/link.ini home_page_line REGEX "^Home page=")
string(REGEX REPLACE "^Home page=[ \t]*" "" TAVREL_HOME_PAGE "${home_page_line}")
set(TAVREL_PACKAGE_MAINTAINER "Tavrel developers <tavrel@example.org>" CACHE STRING
    "The Debian package's maintainer")

set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog}
             ${PROJECT_SOURCE_DIR}/res/link.ini ${PROJECT_SOURCE_DIR}/res/version.ini)
file(STRINGS ${changelog} changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^tavrel \\(([^)]+)\\)")
  message(FATAL_ERROR "${changelog}: the first line is not \"tavrel (VERSION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${changelog} ends at ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
# The About box shows version.ini's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/res/version.ini version_line REGEX "^Version=")
if(NOT version_line STREQUAL "Version=${PROJECT_VERSION}")
  message(FATAL_ERROR "res/version.ini says ${version_line}, the project is ${PROJECT_VERSION}")
endif()
foreach(line ${changelog_lines})
  if(line MATCHES "^ -- .*>  (.+)$")
    set(release_stamp "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
execute_process(COMMAND date -u -d "${release_stamp}" +%s OUTPUT_VARIABLE release_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR release_epoch STREQUAL "")
  message(FATAL_ERROR "${changelog}: cannot read the date of the first entry")
endif()
execute_process(COMMAND date -u -d @${release_epoch} +%F OUTPUT_VARIABLE TAVREL_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# tavrel_configure_metainfo(OUTPUT HOME_PAGE): the metainfo of this release; a home page adds
# its address and the screenshots of docs/, which it is expected to serve under screenshots/.
function(tavrel_configure_metainfo output home_page)
  set(TAVREL_METAINFO_WEB "")
  if(home_page)
    string(REGEX REPLACE "/$" "" base "${home_page}")
    string(APPEND TAVREL_METAINFO_WEB
      "  <url type=\"homepage\">${home_page}</url>\n"
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The audio list: albums and their songs</caption>\n"
      "      <image>${base}/screenshots/audio-list-page.png</image>\n"
      "    </screenshot>\n"
      "    <screenshot>\n"
      "      <caption>Tracks of an audio CD, named from CDDB</caption>\n"
      "      <image>${base}/screenshots/cd-tracks-dialog.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/res/desktop/org.tavrel.Tavrel.metainfo.xml.in ${output}
                 @ONLY)
endfunction()

set(TAVREL_METAINFO ${PROJECT_BINARY_DIR}/share/org.tavrel.Tavrel.metainfo.xml)
tavrel_configure_metainfo(${TAVREL_METAINFO} "${TAVREL_HOME_PAGE}")

find_program(SCDOC scdoc)
if(NOT SCDOC)
  message(FATAL_ERROR "scdoc makes the man pages: scripts/install-deps build installs it")
endif()
set(TAVREL_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(man_pages)
foreach(page tavrel tavrel-cli)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd)
  add_custom_command(OUTPUT ${TAVREL_MAN_DIR}/${page}.1 ${TAVREL_MAN_DIR}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVREL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
            sh -c "${SCDOC} < \"$0\" > \"$1\"" ${source} ${TAVREL_MAN_DIR}/${page}.1
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${TAVREL_MAN_DIR}/${page}.1
            ${TAVREL_MAN_DIR}/${page}.1.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND man_pages ${TAVREL_MAN_DIR}/${page}.1 ${TAVREL_MAN_DIR}/${page}.1.gz)
endforeach()
set(changelog_gz ${PROJECT_BINARY_DIR}/share/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${changelog} ${changelog_gz}
  DEPENDS ${changelog} VERBATIM)
add_custom_target(man_pages ALL DEPENDS ${man_pages} ${changelog_gz})

install(FILES ${TAVREL_MAN_DIR}/tavrel.1.gz ${TAVREL_MAN_DIR}/tavrel-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES res/desktop/tavrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVREL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES res/desktop/tavrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tavrel.xml)
install(FILES res/icons/tavrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES res/pictures/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tavrel.png)
endforeach()
install(FILES packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrel)

# `make package`: a Debian package of the programs, through CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn audio files and CD tracks into a DVD-Video disc")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tavrel makes a DVD-Video disc from music that plays on a stand-alone DVD
player. Every album becomes a title and every song a chapter that shows a
still page of its album, with the current song marked and buttons to jump to
the other songs; a disc with several albums opens on album menu pages. It
takes audio files and audio CD tracks, draws the menu pages on a background
picture of your choice, writes NTSC or PAL with LPCM, AC-3 or MP2 sound, and
writes a DVD-Video folder, an ISO image or a DVD.
.
The package holds the desktop program tavrel and the command line program
tavrel-cli, which makes the same discs without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default menu font is Arial, which fontconfig maps to Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# The About box and the help pages open web addresses with the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
if(TAVREL_HOME_PAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVREL_HOME_PAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
