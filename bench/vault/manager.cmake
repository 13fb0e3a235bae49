# Opening and scanning generated vaults against the read-and-hash floor.
tessary_add_bench(vault_manager_bench
  ${CMAKE_CURRENT_LIST_DIR}/manager_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vault_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../read_hash_floor.cpp)
