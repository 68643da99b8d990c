# Small helpers that keep each folder's build file a list of sources.

# The leak checker's options for every test that runs a web view. Its rules (the file's comment
# says what each hides) name engine frames some way below the allocation, so allocation stacks
# are unwound from the libraries' unwind tables: the default unwinder follows frame pointers and
# stops at the first system library built without them, often right at the allocator's caller.
# That unwinder costs time on every allocation in proportion to the frames it keeps: 16 (not
# the default 30) reach the deepest frame a rule names (13th) and keep the window suites about
# as fast as before. Should an engine update push that frame deeper, its blocks are reported,
# not hidden.
set(HALVION_WINDOW_LSAN_OPTIONS
  "suppressions=${PROJECT_SOURCE_DIR}/tests/e2e/lsan-suppressions.txt:fast_unwind_on_malloc=0:malloc_context_size=16")

# halvion_library(NAME SOURCES a.cpp b.cpp DEPS other_lib ...)
# A folder of headers only (records declared as data) leaves SOURCES out.
function(halvion_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# halvion_test(NAME SOURCES a_test.cpp DEPS lib ... LABELS unit|peer|gui)
# One test binary per folder; every TEST becomes a CTest case with the given label. Peer
# tests share the one keyring of the test session, and some lock collections of their own in
# it: they run one at a time, so that no test sees another's half-made state.
function(halvion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(properties LABELS "${ARG_LABELS}")
  if("peer" IN_LIST ARG_LABELS)
    list(APPEND properties RESOURCE_LOCK keyring)
    # Gathered into the target halvion_peer_tests: a second build type builds only these.
    set_property(GLOBAL APPEND PROPERTY HALVION_PEER_TEST_TARGETS ${name})
  endif()
  if("gui" IN_LIST ARG_LABELS)
    # A real web view: its system libraries keep caches until exit, as in the window tests.
    list(APPEND properties ENVIRONMENT "LSAN_OPTIONS=${HALVION_WINDOW_LSAN_OPTIONS}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()

# halvion_require_npm_package(FOLDER PACKAGE)
# Stops the configure, naming the script that installs it, when FOLDER/node_modules lacks
# PACKAGE: without it the build, or every test that needs it, would fail later on a bare
# "module not found".
function(halvion_require_npm_package folder package)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/node_modules/${package}/package.json)
    message(FATAL_ERROR
      "${package} is not installed in ${folder}/node_modules: run scripts/install-deps")
  endif()
endfunction()

# halvion_require_program(VARIABLE PROGRAM DEBIAN_PACKAGE)
# Finds PROGRAM into VARIABLE, or stops the configure naming its package and the script that
# installs it.
function(halvion_require_program variable program debian_package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "${program} (Debian package ${debian_package}) is not installed: "
      "run scripts/install-deps")
  endif()
endfunction()
