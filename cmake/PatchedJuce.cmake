# JUCE is compiled into our binaries from the system's sources (Debian's juce-modules-source), so
# its faults are ours to mend. The modules that the patches in patches/juce/ touch are copied from
# the system JUCE into the build tree and patched there; every other module is linked to in place.
# A copy of JUCE's package configuration that points at this tree is what find_package loads, so
# the plug-in, the tests and the test host all build against one patched JUCE.
#
# Patches are applied in file-name order with `patch -p1` from the modules folder. Their paths
# name the module first (a/juce_audio_processors/...) and their text uses LF line ends; the
# files they touch are copied with LF line ends, whatever the system copy uses.

set(LUSTRINE_JUCE_VERSION 7.0.5)

find_file(LUSTRINE_SYSTEM_JUCE_CONFIG JUCEConfig.cmake
    PATHS ${CMAKE_PREFIX_PATH} ${CMAKE_SYSTEM_PREFIX_PATH}
    PATH_SUFFIXES
        "lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-${LUSTRINE_JUCE_VERSION}"
        "lib/cmake/JUCE-${LUSTRINE_JUCE_VERSION}"
    NO_DEFAULT_PATH)
if(NOT LUSTRINE_SYSTEM_JUCE_CONFIG)
    message(FATAL_ERROR "JUCE ${LUSTRINE_JUCE_VERSION} was not found; install it with: bash tools/install-deps.sh")
endif()
find_program(LUSTRINE_PATCH_PROGRAM patch REQUIRED)

get_filename_component(lustrine_system_juce_config_dir "${LUSTRINE_SYSTEM_JUCE_CONFIG}" DIRECTORY)
file(READ "${LUSTRINE_SYSTEM_JUCE_CONFIG}" lustrine_juce_config)
if(NOT lustrine_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${LUSTRINE_SYSTEM_JUCE_CONFIG} does not name its modules folder")
endif()
set(lustrine_system_juce_modules "${CMAKE_MATCH_1}")

file(GLOB lustrine_juce_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/patches/juce/*.patch")
list(SORT lustrine_juce_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lustrine_juce_patches})

# The files the patches change, and the modules that hold them.
set(lustrine_patched_files)
set(lustrine_patched_modules)
foreach(patch_file IN LISTS lustrine_juce_patches)
    file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ b/")
    foreach(target IN LISTS targets)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t ]+).*$" "\\1" path "${target}")
        string(REGEX REPLACE "/.*$" "" module "${path}")
        list(APPEND lustrine_patched_files "${path}")
        list(APPEND lustrine_patched_modules "${module}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES lustrine_patched_files)
list(REMOVE_DUPLICATES lustrine_patched_modules)

# The tree is rebuilt only when a patch or a patched original changes.
set(lustrine_stamp_input "${lustrine_system_juce_modules}")
foreach(input IN LISTS lustrine_juce_patches)
    file(SHA256 "${input}" hash)
    string(APPEND lustrine_stamp_input ";${input}=${hash}")
endforeach()
foreach(path IN LISTS lustrine_patched_files)
    file(SHA256 "${lustrine_system_juce_modules}/${path}" hash)
    string(APPEND lustrine_stamp_input ";${path}=${hash}")
endforeach()
string(SHA256 lustrine_stamp "${lustrine_stamp_input}")

set(lustrine_juce_tree "${CMAKE_BINARY_DIR}/patched-juce")
set(lustrine_stamp_file "${lustrine_juce_tree}/stamp")
set(lustrine_old_stamp "")
if(EXISTS "${lustrine_stamp_file}")
    file(READ "${lustrine_stamp_file}" lustrine_old_stamp)
endif()

if(NOT lustrine_old_stamp STREQUAL lustrine_stamp)
    message(STATUS "Patching JUCE modules ${lustrine_patched_modules} into ${lustrine_juce_tree}")
    file(REMOVE_RECURSE "${lustrine_juce_tree}")
    file(MAKE_DIRECTORY "${lustrine_juce_tree}/modules")

    file(GLOB system_modules LIST_DIRECTORIES true "${lustrine_system_juce_modules}/*")
    foreach(module_path IN LISTS system_modules)
        get_filename_component(module "${module_path}" NAME)
        if(module IN_LIST lustrine_patched_modules)
            file(COPY "${module_path}" DESTINATION "${lustrine_juce_tree}/modules")
        else()
            file(CREATE_LINK "${module_path}" "${lustrine_juce_tree}/modules/${module}" SYMBOLIC)
        endif()
    endforeach()

    foreach(path IN LISTS lustrine_patched_files)
        file(READ "${lustrine_juce_tree}/modules/${path}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${lustrine_juce_tree}/modules/${path}" "${text}")
    endforeach()

    foreach(patch_file IN LISTS lustrine_juce_patches)
        execute_process(
            COMMAND "${LUSTRINE_PATCH_PROGRAM}" -p1 --forward --batch --silent -i "${patch_file}"
            WORKING_DIRECTORY "${lustrine_juce_tree}/modules"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch_file} does not apply to JUCE in ${lustrine_system_juce_modules}:\n${output}")
        endif()
    endforeach()

    # JUCE's own package configuration, pointed at the patched tree.
    set(config_dir "${lustrine_juce_tree}/cmake/JUCE-${LUSTRINE_JUCE_VERSION}")
    file(GLOB config_files "${lustrine_system_juce_config_dir}/JUCEConfigVersion.cmake"
                           "${lustrine_system_juce_config_dir}/LV2_HELPER*.cmake")
    file(COPY ${config_files} DESTINATION "${config_dir}")
    string(REPLACE "${lustrine_system_juce_modules}" "${lustrine_juce_tree}/modules" patched_config "${lustrine_juce_config}")
    file(WRITE "${config_dir}/JUCEConfig.cmake" "${patched_config}")

    file(WRITE "${lustrine_stamp_file}" "${lustrine_stamp}")
endif()

set(JUCE_DIR "${lustrine_juce_tree}/cmake/JUCE-${LUSTRINE_JUCE_VERSION}" CACHE PATH "JUCE's package configuration" FORCE)
find_package(JUCE ${LUSTRINE_JUCE_VERSION} CONFIG REQUIRED)
if(NOT JUCE_MODULES_DIR STREQUAL "${lustrine_juce_tree}/modules")
    message(FATAL_ERROR "JUCE's configuration did not take the patched modules (${JUCE_MODULES_DIR})")
endif()
