# The installer, the two distribution diskettes, the Linux installation
# (programs, help files, man pages) and the Debian package.

vm_program(qvinstall installer install)
vm_folder_tests(install_tests install installer)

# The working programs that exist, in the order of the installer's table.
set(vm_programs)
foreach(p qvcarve qvconv qvsheet)
  if(TARGET ${p})
    list(APPEND vm_programs ${p})
  endif()
endforeach()

# Two folders, BUILD/diskettes/DISK1 and DISK2, as the installer expects
# its diskettes: DISK1 holds INSTALL.EXE, the help files and the samples,
# and the programs that still fit within the 362000 bytes a first diskette
# may give; DISK2 the other programs.
set(vm_sample_files ORDERS.TXT ORDERS.DES ORDERS.DEX PAGES.DES SALES.QVR BUDGET.WK1 REGIONS.DBF README.md)
set(vm_program_files)
foreach(p ${vm_programs})
  list(APPEND vm_program_files $<TARGET_FILE:${p}>)
endforeach()
list(TRANSFORM vm_sample_files PREPEND ${CMAKE_SOURCE_DIR}/samples/ OUTPUT_VARIABLE vm_sample_paths)
file(GLOB vm_help_paths CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*.HLP)
# Lists travel to the script joined by "|".
string(REPLACE ";" "|" vm_program_arg "${vm_program_files}")
string(REPLACE ";" "|" vm_help_arg "${vm_help_paths}")
string(REPLACE ";" "|" vm_sample_arg "${vm_sample_paths}")
add_custom_target(diskettes
  COMMAND ${CMAKE_COMMAND}
          "-DOUT=${CMAKE_BINARY_DIR}/diskettes"
          "-DINSTALLER=$<TARGET_FILE:qvinstall>"
          "-DPROGRAMS=${vm_program_arg}"
          "-DHELP=${vm_help_arg}"
          "-DSAMPLES=${vm_sample_arg}"
          "-DSTRIP=${CMAKE_STRIP}"
          -P ${CMAKE_SOURCE_DIR}/cmake/lay_out_diskettes.cmake
  DEPENDS qvinstall ${vm_programs}
  COMMENT "Laying out the diskettes in ${CMAKE_BINARY_DIR}/diskettes"
  VERBATIM)

# Man pages and the changelog go compressed, as Debian keeps them; -n keeps
# the name and time out, so the same sources give the same bytes.
find_program(VM_GZIP gzip REQUIRED)
set(vm_compressed)
function(vm_compress source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${VM_GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
  set(vm_compressed ${vm_compressed} ${output} PARENT_SCOPE)
endfunction()
set(vm_man_pages)
foreach(p ${vm_programs} qvinstall)
  if(EXISTS ${CMAKE_SOURCE_DIR}/man/${p}.1)
    vm_compress(${CMAKE_SOURCE_DIR}/man/${p}.1 ${CMAKE_BINARY_DIR}/man/${p}.1.gz)
    list(APPEND vm_man_pages ${CMAKE_BINARY_DIR}/man/${p}.1.gz)
  endif()
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
vm_compress(${CMAKE_SOURCE_DIR}/cmake/package/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(compressed_documents ALL DEPENDS ${vm_compressed})

# cmake --install: programs on the PATH, help files in share/veltramond
# (where the programs look after the current folder and their own), man
# pages, samples and the README, copyright and changelog.
include(GNUInstallDirs)
install(TARGETS ${vm_programs} qvinstall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vm_help_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/veltramond)
install(FILES ${vm_sample_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/veltramond/samples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/package/copyright
              ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME veltramond)
install(FILES ${vm_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A test of the whole installation: into a temporary prefix, then the
# installed programs' /H and a batch conversion from there.
add_test(NAME cmake_install_prefix
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/cmake_install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(cmake_install_prefix PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
# The real installer in tmux, from the built diskettes.
add_test(NAME qvinstall_tmux
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/qvinstall_tmux_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(qvinstall_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
# The installer stopped with Ctrl+Z at a question and brought back with fg.
add_test(NAME qvinstall_suspend_tmux
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/terminal/qvinstall_suspend_tmux_test.sh $<TARGET_FILE:qvinstall>)
set_tests_properties(qvinstall_suspend_tmux PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME veltramond)
set(CPACK_PACKAGE_VERSION 3.01)
set(CPACK_PACKAGE_CONTACT "VELTRAMOND maintainers <veltramond@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Carves printed text reports into record files and converts them")
set(CPACK_PACKAGE_DESCRIPTION
    "Full-screen text-mode programs for a terminal of 80 by 25 characters.
qvcarve marks the fields of a printed text report once and carves it, and
every later report of the same layout, into a record file; qvconv converts
record files to delimited text, CSV, dBASE, spreadsheet, JSON, XLSX and
SQLite files; qvsheet fills worksheets from record files by the commands
written in their cells. Each also runs without a person, from a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qvconv loads libxlsxwriter by its soname while running, which the
# dependencies read from what the programs link cannot see: the package is
# made to depend on the installed package that holds that soname, as its
# shlibs file asks (so "libxlsxwriter4 (>= 1.1.4)"); CPack adds the others.
find_program(VM_DPKG_QUERY dpkg-query)
if(VM_DPKG_QUERY AND TARGET qvconv)
  execute_process(COMMAND ${VM_DPKG_QUERY} -S "*/${vm_xlsxwriter_soname}"
                  OUTPUT_VARIABLE vm_soname_owner ERROR_QUIET)
  string(REGEX MATCH "^[^:, ]+(:[^:, ]+)?" vm_soname_package "${vm_soname_owner}")
  # Without an own line in the shlibs file, the package's name alone.
  string(REGEX REPLACE ":.*" "" vm_soname_dependency "${vm_soname_package}")
  if(vm_soname_package AND vm_xlsxwriter_soname MATCHES "^(.+)\\.so\\.(.+)$")
    set(vm_shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
    execute_process(COMMAND ${VM_DPKG_QUERY} --control-show ${vm_soname_package} shlibs
                    OUTPUT_VARIABLE vm_shlibs ERROR_QUIET)
    string(REPLACE "\n" ";" vm_shlibs "${vm_shlibs}")
    foreach(line IN LISTS vm_shlibs)
      string(FIND "${line}" "${vm_shlibs_key}" at)
      if(at EQUAL 0)
        string(LENGTH "${vm_shlibs_key}" key_length)
        string(SUBSTRING "${line}" ${key_length} -1 vm_soname_dependency)
      endif()
    endforeach()
  endif()
  if(vm_soname_dependency)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vm_soname_dependency}")
  else()
    message(WARNING "no installed package holds ${vm_xlsxwriter_soname}: the Debian package will not depend on it")
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
