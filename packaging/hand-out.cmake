# Run by CPack once it has made an archive, among its own work files: the archive is
# copied into the folder that is handed out, which then holds the archives and nothing
# else.
file(MAKE_DIRECTORY ${CPACK_CONSOLE_HANDED_OUT})
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  file(COPY ${archive} DESTINATION ${CPACK_CONSOLE_HANDED_OUT})
  get_filename_component(name ${archive} NAME)
  message(STATUS "Handed out: ${CPACK_CONSOLE_HANDED_OUT}/${name}")
endforeach()
