# Starts the program built in BUILD_DIR as each kind of copy and checks where it keeps its records:
# installed (cmake --install, as the Debian package installs it) in the user's data folder, whatever
# it could write beside itself; portable (the build tree's program with its marker, copied to a
# folder of its own) beside itself, the user's data folder untouched. The program runs offscreen and
# ends once its list is shown.
# Run as: cmake -DBUILD_DIR=... -DOUT_DIR=... -P this file

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")

function(start program data_home)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen RECRUITMENT_QUIT_WHEN_LISTED=1
            XDG_DATA_HOME=${data_home} HOME=${OUT_DIR}/home ${program}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${program} ended with ${result}:\n${output}")
    endif()
endfunction()

function(expect_file path what)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${what}: no ${path}")
    endif()
endfunction()

function(expect_none path what)
    if(EXISTS "${path}")
        message(FATAL_ERROR "${what}: ${path} should not be there")
    endif()
endfunction()

# Installed, into a folder this user may write: the records still go to the user's data folder.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${OUT_DIR}/installed
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
expect_none("${OUT_DIR}/installed/bin/portable.txt" "installed copy")
start(${OUT_DIR}/installed/bin/recruitment ${OUT_DIR}/data-installed)
expect_file("${OUT_DIR}/data-installed/Yuanfan/recruitment/date/hrdate.qzpt" "installed copy")
expect_none("${OUT_DIR}/installed/bin/date" "installed copy")

# Portable: the program and its marker in a folder of their own.
file(MAKE_DIRECTORY ${OUT_DIR}/portable)
file(COPY ${BUILD_DIR}/recruitment ${BUILD_DIR}/portable.txt DESTINATION ${OUT_DIR}/portable)
start(${OUT_DIR}/portable/recruitment ${OUT_DIR}/data-portable)
expect_file("${OUT_DIR}/portable/date/hrdate.qzpt" "portable copy")
expect_none("${OUT_DIR}/data-portable/Yuanfan" "portable copy")

file(REMOVE_RECURSE "${OUT_DIR}")
