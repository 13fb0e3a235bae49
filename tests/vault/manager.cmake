# The vault manager's tests, on real temporary vaults.
tessary_add_test(vault_manager_test
  ${CMAKE_CURRENT_LIST_DIR}/manager_scan_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_notes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_folders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_link_rows_test.cpp)
