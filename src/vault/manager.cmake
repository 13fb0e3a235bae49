# The vault manager: opening and scanning a vault, note and folder operations, the file tree.
target_sources(tessary_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp)
