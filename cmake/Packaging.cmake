# What `cmake --install` puts in place and what `cpack -G DEB` packs: the program,
# its manual page, the README, the copyright and changelog files and the example
# nightly jobs (systemd service and timer, cron). Paths follow the Debian layout under the install prefix.
include(GNUInstallDirs)

install(TARGETS vendol RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compilers' and libraries' version notes (.comment) are of no use at run time.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vendol\" COMMAND_ERROR_IS_FATAL ANY)")
endif()

# Debian keeps manual pages gzipped, without a time stamp in the gzip header (-n),
# so that two builds of the package hold the same bytes.
find_program(VENDOL_GZIP gzip)
if(VENDOL_GZIP)
  set(man_page ${PROJECT_BINARY_DIR}/vendol.1.gz)
  add_custom_command(OUTPUT ${man_page}
                     COMMAND ${VENDOL_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/vendol.1 > ${man_page}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/vendol.1 VERBATIM)
  add_custom_target(vendol_man_page ALL DEPENDS ${man_page})
else()
  set(man_page ${PROJECT_SOURCE_DIR}/docs/vendol.1)
endif()
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vendol)
install(FILES README.md DESTINATION ${doc_dir})

# Who answers for the package: Debian's own DEBFULLNAME and DEBEMAIL where they are
# set, else the git identity of whoever builds it. It is named in the control file
# and in the changelog's signature line.
set(VENDOL_PACKAGE_MAINTAINER "" CACHE STRING "The package's maintainer, as: Name <address>")
if(NOT VENDOL_PACKAGE_MAINTAINER)
  set(maintainer_name "$ENV{DEBFULLNAME}")
  set(maintainer_address "$ENV{DEBEMAIL}")
  find_program(VENDOL_GIT git)
  if(VENDOL_GIT AND NOT maintainer_name)
    execute_process(COMMAND ${VENDOL_GIT} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE maintainer_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(VENDOL_GIT AND NOT maintainer_address)
    execute_process(COMMAND ${VENDOL_GIT} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE maintainer_address OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(maintainer_name AND maintainer_address)
    set(VENDOL_PACKAGE_MAINTAINER "${maintainer_name} <${maintainer_address}>")
  else()
    set(VENDOL_PACKAGE_MAINTAINER "the Vendol developers")
    # A package made so has no address to reach its maintainer at: say so loudly.
    message(WARNING "Packaging: no maintainer is known; set DEBFULLNAME and DEBEMAIL (or VENDOL_PACKAGE_MAINTAINER) "
                    "before making a package to hand on")
  endif()
endif()

# The licence in Debian's machine-readable form, and the changelog gzipped without
# a time stamp, as the manual page; a package of the project's own version (no
# Debian revision) names it changelog.gz.
install(FILES packaging/debian/copyright DESTINATION ${doc_dir})
configure_file(packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
if(VENDOL_GZIP)
  set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
                     COMMAND ${VENDOL_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/changelog.Debian > ${changelog}
                     DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian VERBATIM)
  add_custom_target(vendol_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${doc_dir})
endif()
# The colour reference the README links to, at the same relative path.
install(FILES docs/reference.md DESTINATION ${doc_dir}/docs)
install(FILES packaging/examples/vendol.service packaging/examples/vendol.timer packaging/examples/vendol.cron
        DESTINATION ${doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vendol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "message base packer for a Kestrada 2.7 bulletin-board system")
# Lines of at most 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Vendol drops deleted messages from the message bases of a Kestrada 2.7\n"
       "BBS, keeps the references between messages consistent, can check a base\n"
       "for bad messages first, and runs from cron or a systemd timer while the\n"
       "BBS is up.")
set(CPACK_PACKAGE_CONTACT "${VENDOL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program links decide its dependencies where the tool
# that reads them is installed (dpkg-dev); otherwise they are named here.
find_program(VENDOL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VENDOL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
endif()
include(CPack)
