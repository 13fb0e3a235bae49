# Builds the interface: cmake -DNPM=... -DUI_DIR=... -DOUT_DIR=... -P build_ui.cmake
# Several build folders share ui/node_modules, so installing and building hold a lock.
file(LOCK ${UI_DIR}/.build.lock GUARD PROCESS TIMEOUT 1200)

set(installed ${UI_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${UI_DIR}/package-lock.json IS_NEWER_THAN ${installed})
  message(STATUS "npm ci in ${UI_DIR}")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund
                  WORKING_DIRECTORY ${UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()

execute_process(COMMAND ${NPM} run build -- --outDir ${OUT_DIR} --emptyOutDir
                WORKING_DIRECTORY ${UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
