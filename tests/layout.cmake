# The folder order of the game code: the check on this tree, and the check itself on small trees.
find_program(BASH_PROGRAM bash REQUIRED)
add_test(NAME FolderOrder COMMAND ${BASH_PROGRAM} ${PROJECT_SOURCE_DIR}/scripts/check-includes ${PROJECT_SOURCE_DIR})
add_test(NAME FolderOrderCheckCatchesBackEdges COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/layout/check_includes_test.sh)
set_tests_properties(FolderOrder FolderOrderCheckCatchesBackEdges PROPERTIES LABELS layout)
