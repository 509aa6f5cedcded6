# What `cmake --install` (and `make install PREFIX=...`) puts where: the two programs in bin/,
# the scenes and assets under share/dogwatch/ (the programs look there, beside their own bin/),
# a desktop entry with its icon, and a manual page for each program.
install(TARGETS dogwatch-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dogwatch)
  install(TARGETS dogwatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY scenes assets DESTINATION ${CMAKE_INSTALL_DATADIR}/dogwatch
  PATTERN "README.md" EXCLUDE)
install(FILES packaging/dogwatch.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/dogwatch.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES packaging/dogwatch.6 packaging/dogwatch-sim.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The installed game plays from another folder; the desktop entry and manual pages are valid.
add_test(NAME install.plays_from_its_prefix COMMAND ${CMAKE_SOURCE_DIR}/tools/check-install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install.plays_from_its_prefix PROPERTIES TIMEOUT 600)

# The reference of the scene components, written from the registry itself.
add_custom_target(components-doc
  COMMAND sh -c "\"$<TARGET_FILE:dogwatch-sim>\" --list-components > \"${CMAKE_SOURCE_DIR}/docs/components.md\""
  DEPENDS dogwatch-sim VERBATIM)
