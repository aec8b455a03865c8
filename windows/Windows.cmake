# The Windows edition, cross-compiled on Debian with MinGW-w64 (windows/build.sh): the program's icon
# and version details, a program without a console window, the tests run under Wine, and the
# packages (a portable zip and an installer).

# The folder that windows/toolchain.sh installed Qt, ICU, SQLite, OpenSSL, libpq, zlib, minizip
# and libxlsxwriter into.
get_filename_component(WINDOWS_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
get_filename_component(WINDOWS_PREFIX "${WINDOWS_QT_PREFIX}/.." ABSOLUTE)

if(CMAKE_CROSSCOMPILING)
    find_program(WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    if(NOT WINE64)
        set(WINE64 /usr/lib/wine/wine64)
    endif()
    # The DLLs a test program finds on Wine's path: Qt's, the libraries', and MinGW's runtime.
    file(GLOB MINGW_RUNTIME_DIR LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
    # Wine's own drive Z: is the host's root. The list's ";" stays as it is in the script.
    set(WINE_DLL_PATH "Z:${WINDOWS_QT_PREFIX}/bin;Z:${WINDOWS_PREFIX}/bin;Z:${MINGW_RUNTIME_DIR};Z:/usr/x86_64-w64-mingw32/lib")
    set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    # Wine's home folder during the tests, which must stay empty (windows/wine-prefix.sh).
    set(WINE_HOME ${CMAKE_BINARY_DIR}/wine-home)
    set(WINE_FONT_DIR "Z:/usr/share/fonts/opentype/noto")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # Every test program runs under Wine.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

# The icon of the program file, drawn from the same SVG as the window's icon.
find_program(MAGICK_CONVERT convert REQUIRED)
set(ICON_FILE ${CMAKE_BINARY_DIR}/recruitment.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/recruitment.svg)
execute_process(COMMAND ${MAGICK_CONVERT} -background none ${PROJECT_SOURCE_DIR}/resources/recruitment.svg
    -define icon:auto-resize=256,48,32,24,16 ${ICON_FILE} COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/recruitment.rc.in ${CMAKE_BINARY_DIR}/recruitment.rc @ONLY)

# Qt's Chinese texts for its own dialogs, in "translations" beside the program files as the deploy
# folder has them: the program and the test programs of the build find them there too.
foreach(folder ${CMAKE_BINARY_DIR}/translations ${CMAKE_BINARY_DIR}/tests/translations)
    file(COPY /usr/share/qt6/translations/qtbase_zh_CN.qm DESTINATION ${folder})
endforeach()

# Called after the program's targets exist.
function(windows_program_setup)
    target_sources(recruitment PRIVATE ${CMAKE_BINARY_DIR}/recruitment.rc)
    set_target_properties(recruitment PROPERTIES WIN32_EXECUTABLE ON)
    # One self-contained program file of MinGW's runtime is not wanted: the deploy folder carries its
    # DLLs, stripped.
endfunction()

# The portable zip and the installer, from the program as built.
find_program(MAKENSIS makensis)
add_custom_target(windows_package
    COMMAND ${PROJECT_SOURCE_DIR}/windows/package.sh ${CMAKE_BINARY_DIR} ${WINDOWS_QT_PREFIX} ${WINDOWS_PREFIX}
        ${PROJECT_VERSION}
    DEPENDS recruitment
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL
    COMMENT "The portable zip and the installer")

# The tests' side under Wine: one prefix for the whole run, made before the first test and removed
# after the last; the Windows edition started as a user would, from the installer and from the zip.
function(windows_tests_setup tests_dir)
    if(NOT CMAKE_CROSSCOMPILING)
        return()
    endif()
    add_test(NAME wine_PrefixCreate COMMAND ${PROJECT_SOURCE_DIR}/windows/wine-prefix.sh create ${WINE_PREFIX} ${WINE_HOME})
    # Fails when a test wrote into Wine's home folder, which stands for the user's own.
    add_test(NAME wine_PrefixRemove COMMAND ${PROJECT_SOURCE_DIR}/windows/wine-prefix.sh remove ${WINE_PREFIX} ${WINE_HOME})
    set_tests_properties(wine_PrefixCreate PROPERTIES FIXTURES_SETUP wineprefix)
    set_tests_properties(wine_PrefixRemove PROPERTIES FIXTURES_CLEANUP wineprefix)
    get_property(tests DIRECTORY ${tests_dir} PROPERTY TESTS)
    foreach(test ${tests})
        if(NOT test MATCHES "^(pg_Cluster|wine_Prefix)")
            set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wineprefix)
        endif()
    endforeach()
    # A desktop program file, run from a prompt for --help, still writes its lines there.
    if(TARGET commandline)
        add_test(NAME windows_HelpOnTerminal COMMAND recruitment --help)
        set_tests_properties(windows_HelpOnTerminal PROPERTIES FIXTURES_REQUIRED wineprefix
            PASS_REGULAR_EXPRESSION "用法：recruitment")
    endif()
    foreach(mode installer user zip update switch)
        add_test(NAME windows_StartFrom_${mode}
            COMMAND ${PROJECT_SOURCE_DIR}/windows/start-test.sh ${mode} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
        # Each has a prefix of its own; they run after the suite, alone.
        set_tests_properties(windows_StartFrom_${mode} PROPERTIES RUN_SERIAL ON)
    endforeach()
endfunction()
