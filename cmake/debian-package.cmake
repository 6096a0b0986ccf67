# Runs inside CPack on the staging tree of the Debian package, after the
# install rules and before the package is made: what Debian asks of a
# package beyond them. Manual pages are compressed, whichever rule installed
# them, and the documentation folder gets the copyright file and a
# changelog.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")

# gzip -n leaves out the name and time, so the same input gives the same
# package.
function(debian_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${usr}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    debian_gzip("${page}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${doc}")
configure_file("${CPACK_PELMORA_LICENSE}" "${doc}/copyright" COPYONLY)
# One entry for the version packaged; its date honours SOURCE_DATE_EPOCH.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
debian_gzip("${doc}/changelog")
