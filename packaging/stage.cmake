# Run by CPack on the files it is about to pack into the Debian package (an install into a
# prefix keeps them as they are):
# - Debian keeps the programs of section games in /usr/games: they move there from /usr/bin;
# - the licence is in Debian's copyright file: LICENSE is left out;
# - the programs, already stripped of their symbols, lose the compiler's notes too (the
#   .comment section), as Debian's own packages do.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
file(GLOB staged_programs "${staged}/bin/*")
if(staged_programs)
  file(MAKE_DIRECTORY "${staged}/games")
  foreach(program IN LISTS staged_programs)
    get_filename_component(name "${program}" NAME)
    file(RENAME "${program}" "${staged}/games/${name}")
    execute_process(COMMAND strip --remove-section=.comment "${staged}/games/${name}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(REMOVE_RECURSE "${staged}/bin")
endif()
if(EXISTS "${staged}/share/doc/quarnel/copyright")
  file(REMOVE "${staged}/share/doc/quarnel/LICENSE")
endif()
