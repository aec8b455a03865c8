# Builds the Debian package of the program already built in BUILD_DIR into a folder of its own
# (OUT_DIR) and checks what a user's apt would see: the control fields and the installed files. Where
# lintian is at hand it checks the package as Debian would, and any error it reports fails the check.
# Run as: cmake -DBUILD_DIR=... -DOUT_DIR=... -DDPKG_DEB=... [-DDESKTOP_FILE_VALIDATE=...] [-DLINTIAN=...]
#         -P this file

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(
    COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${OUT_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages "${OUT_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${OUT_DIR}, found: ${packages}")
endif()

execute_process(COMMAND "${DPKG_DEB}" --info "${packages}" OUTPUT_VARIABLE info RESULT_VARIABLE result)
execute_process(COMMAND "${DPKG_DEB}" --contents "${packages}" OUTPUT_VARIABLE contents RESULT_VARIABLE result2)
if(NOT result EQUAL 0 OR NOT result2 EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read ${packages}")
endif()

function(expect text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: no match for ${pattern} in\n${text}")
    endif()
endfunction()

expect("${info}" "\n Package: recruitment\n" "package name")
expect("${info}" "\n Architecture: [a-z0-9]+\n" "architecture")
# Found by dpkg-shlibdeps from the program's own links, and named because nothing links them.
string(REGEX MATCH "\n Depends: [^\n]*" depends "${info}")
foreach(package libqt6widgets6 libqt6charts6 libqt6gui6 libqt6core6 libsqlite3-0 libstdc\\+\\+6 libqt6svg6
    qt6-translations-l10n fonts-noto-cjk)
    expect("${depends}" "[ ,]${package}([ ,(]|$)" "Depends")
endforeach()

# A summary line and, under it, a long description of lines of Debian's width.
expect("${info}" "\n Description: [^\n]+\n(  [^\n]+\n)+" "short and long description")
string(REGEX MATCH "\n Description: [^\n]*(\n  [^\n]*)*" description "${info}")
string(REGEX MATCH "\n  [^\n]{80}" overlong "${description}")
if(overlong)
    message(FATAL_ERROR "a description line is longer than 80 columns:${overlong}")
endif()

expect("${contents}" "-rwxr-xr-x [^\n]* \\./usr/bin/recruitment\n" "program")
expect("${contents}" " \\./usr/share/doc/recruitment/copyright\n" "copyright file")
expect("${contents}" " \\./usr/share/doc/recruitment/changelog\\.gz\n" "changelog")
expect("${contents}" " \\./usr/share/man/man1/recruitment\\.1\\.gz\n" "manual page")
expect("${contents}" " \\./usr/share/applications/recruitment\\.desktop\n" "desktop entry")
expect("${contents}" " \\./usr/share/icons/hicolor/scalable/apps/recruitment\\.svg\n" "icon")
# An installed copy keeps its data in the user's data folder: no portable copy's marker is installed.
if(contents MATCHES "portable\\.txt")
    message(FATAL_ERROR "the package installs the portable copy's marker:\n${contents}")
endif()

# The shipped desktop entry itself: it names the program and the icon that the package holds.
execute_process(COMMAND "${DPKG_DEB}" -x "${packages}" "${OUT_DIR}/root" RESULT_VARIABLE result)
file(READ "${OUT_DIR}/root/usr/share/applications/recruitment.desktop" entry)
expect("${entry}" "\nExec=recruitment\n" "desktop entry Exec")
expect("${entry}" "\nIcon=recruitment\n" "desktop entry Icon")
expect("${entry}" "\nCategories=Office;\n" "desktop entry Categories")
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${OUT_DIR}/root/usr/share/applications/recruitment.desktop"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate:\n${output}")
    endif()
endif()
if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --fail-on error "${packages}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR output MATCHES "(^|\n)E: ")
        message(FATAL_ERROR "lintian:\n${output}")
    endif()
endif()
file(REMOVE_RECURSE "${OUT_DIR}")
