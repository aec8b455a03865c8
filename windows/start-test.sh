#!/bin/bash
# Starts the Windows edition as a user would, under Wine in a fresh prefix of its own, and checks that
# it created its database where a user's copy keeps it.
#   windows/start-test.sh installer BUILD_DIR VERSION
#       installs silently for every user of the machine (/S /AllUsers), with the program's folder
#       then closed to writing as Program Files is to a user; the database must appear in the user's
#       %LOCALAPPDATA%\Yuanfan\recruitment\date. The silent uninstaller then removes the program
#       and leaves the database.
#   windows/start-test.sh user BUILD_DIR VERSION
#       installs silently for the current user (/S /CurrentUser) under %LOCALAPPDATA%\Programs, a
#       folder the user may write; the database must still appear in the user's data folder.
#   windows/start-test.sh zip BUILD_DIR VERSION
#       unpacks the portable zip; the database must appear in date\ beside the program.
# The program runs offscreen and ends once its list is shown (RECRUITMENT_QUIT_WHEN_LISTED).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 installer|user|zip BUILD_DIR VERSION" >&2; exit 2; }
mode="$1"
build="$(cd "$2" && pwd)"
version="$3"
wine64=/usr/lib/wine/wine64
export WINEPREFIX="$build/wine-start-$mode"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's menu builder would write the installer's shortcuts into the real home's menus and desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR="Z:/usr/share/fonts/opentype/noto"
export WINERECRUITMENT_QUIT_WHEN_LISTED=1
export RECRUITMENT_QUIT_WHEN_LISTED=1
cleanup() {
    [ -n "${locked:-}" ] && chattr -R -i "$locked" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$build/start-test-zip"
}
trap cleanup EXIT
cleanup
"$(dirname "$0")/wine-prefix.sh" create "$WINEPREFIX"
drive="$WINEPREFIX/drive_c"
user_data="$drive/users/$(whoami)/AppData/Local/Yuanfan/recruitment"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A database the program made: an SQLite file whose one table is the log's.
check_database() {
    [ -f "$1" ] || fail "no database at $1"
    table=$(sqlite3 "$1" "select name from sqlite_master where type='table'")
    [ "$table" = "main_qzpt_com" ] || fail "the database at $1 holds '$table'"
    echo "database made: ${1#$WINEPREFIX/}"
}

case "$mode" in
installer)
    setup="$build/dist/recruitment-setup-$version.exe"
    [ -f "$setup" ] || fail "no installer at $setup: build the target windows_package"
    timeout 300 "$wine64" "$setup" /S /AllUsers
    wineserver -w
    program_dir="$drive/Program Files/远帆招聘系统"
    [ -f "$program_dir/recruitment.exe" ] || fail "the installer put no program into $program_dir"
    [ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
    ls "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/"*.lnk >/dev/null 2>&1 \
        || fail "no Start-menu entry"
    # An administrator's start (the installer's last page, 以管理员身份运行) could write the program's
    # folder: its records still go to the user's data folder, where the user's own starts find them.
    [ ! -e "$program_dir/portable.txt" ] || fail "the installer installed the portable copy's marker"
    timeout 120 "$wine64" "C:\\Program Files\\远帆招聘系统\\recruitment.exe" || fail "the program ended with $?"
    check_database "$user_data/date/hrdate.qzpt"
    [ ! -e "$program_dir/date" ] || fail "a start that could write the program's folder kept its records there"
    sqlite3 "$user_data/date/hrdate.qzpt" "insert into main_qzpt_com (yps, tel) values ('管理员启动', '1')"
    # As Program Files is to a user: the program's folder cannot be written.
    if chattr -R +i "$program_dir" 2>/dev/null; then
        locked="$program_dir"
    else
        fail "cannot close $program_dir to writing (chattr +i) on this file system"
    fi
    timeout 120 "$wine64" "C:\\Program Files\\远帆招聘系统\\recruitment.exe" || fail "the program ended with $?"
    check_database "$user_data/date/hrdate.qzpt"
    [ "$(sqlite3 "$user_data/date/hrdate.qzpt" "select count(*) from main_qzpt_com where yps='管理员启动'")" = 1 ] \
        || fail "the user's start does not show the record of the administrator's start"
    chattr -R -i "$program_dir"; locked=""
    timeout 120 "$wine64" "C:\\Program Files\\远帆招聘系统\\uninstall.exe" /S /AllUsers
    wineserver -w
    # The uninstaller copies itself away and returns at once; its copy removes the files.
    for _ in $(seq 60); do [ -f "$program_dir/recruitment.exe" ] || break; sleep 1; done
    [ ! -e "$program_dir/recruitment.exe" ] || fail "the uninstaller left the program"
    check_database "$user_data/date/hrdate.qzpt"
    ;;
user)
    # A per-user install: the program's folder, under the user's own AppData, can be written, and
    # the records still go to the user's data folder, never beside the program.
    setup="$build/dist/recruitment-setup-$version.exe"
    [ -f "$setup" ] || fail "no installer at $setup: build the target windows_package"
    timeout 300 "$wine64" "$setup" /S /CurrentUser
    wineserver -w
    program_dir="$drive/users/$(whoami)/AppData/Local/Programs/远帆招聘系统"
    [ -f "$program_dir/recruitment.exe" ] || fail "the installer put no program into $program_dir"
    [ ! -e "$program_dir/portable.txt" ] || fail "the installer installed the portable copy's marker"
    timeout 120 "$wine64" "$program_dir/recruitment.exe" || fail "the program ended with $?"
    check_database "$user_data/date/hrdate.qzpt"
    [ ! -e "$program_dir/date" ] || fail "a per-user install kept its records beside the program"
    ;;
zip)
    archive="$build/dist/recruitment-$version-portable.zip"
    [ -f "$archive" ] || fail "no zip at $archive: build the target windows_package"
    mkdir -p "$build/start-test-zip"
    unzip -q "$archive" -d "$build/start-test-zip"
    folder="$build/start-test-zip/recruitment-$version"
    timeout 120 "$wine64" "$folder/recruitment.exe" || fail "the program ended with $?"
    check_database "$folder/date/hrdate.qzpt"
    [ ! -e "$user_data" ] || fail "a portable copy wrote into the user's data folder"
    ;;
*)
    echo "usage: $0 installer|user|zip BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
echo "PASS: $mode"
