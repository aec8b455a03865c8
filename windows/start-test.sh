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
#   windows/start-test.sh update BUILD_DIR VERSION
#       installs, starts the program and keeps it running, installs again silently: the second
#       install must end with exit code 3 and replace nothing; once the program is closed it must
#       replace the files.
#   windows/start-test.sh switch BUILD_DIR VERSION
#       installs for the current user, then for every user, then for the current user again: each
#       time the machine must be left with one install (one folder, one uninstall entry, one
#       Start-menu entry, one desktop icon).
# The program runs offscreen and ends once its list is shown (RECRUITMENT_QUIT_WHEN_LISTED). Wine
# runs with a home folder of its own, which must be empty at the end: nothing reaches the user's.
set -euo pipefail
usage="usage: $0 installer|user|zip|update|switch BUILD_DIR VERSION"
[ $# -eq 3 ] || { echo "$usage" >&2; exit 2; }
mode="$1"
build="$(cd "$2" && pwd)"
version="$3"
wine64=/usr/lib/wine/wine64
export WINEPREFIX="$build/wine-start-$mode"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's menu builder would write the installer's shortcuts into the real home's menus and desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$build/start-home-$mode"
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR="Z:/usr/share/fonts/opentype/noto"
export WINERECRUITMENT_QUIT_WHEN_LISTED=1
export RECRUITMENT_QUIT_WHEN_LISTED=1
cleanup() {
    [ -n "${locked:-}" ] && chattr -R -i "$locked" 2>/dev/null || true
    [ -n "${running:-}" ] && kill "$running" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$build/start-test-zip" "$HOME"
}
trap cleanup EXIT
cleanup
"$(dirname "$0")/wine-prefix.sh" create "$WINEPREFIX" "$HOME"
drive="$WINEPREFIX/drive_c"
user_home="$drive/users/$(whoami)"
user_data="$user_home/AppData/Local/Yuanfan/recruitment"
setup="$build/dist/recruitment-setup-$version.exe"
all_users_dir="$drive/Program Files/远帆招聘系统"
current_user_dir="$user_home/AppData/Local/Programs/远帆招聘系统"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A database the program made: an SQLite file whose one table is the log's.
check_database() {
    [ -f "$1" ] || fail "no database at $1"
    table=$(sqlite3 "$1" "select name from sqlite_master where type='table'")
    [ "$table" = "main_qzpt_com" ] || fail "the database at $1 holds '$table'"
    echo "database made: ${1#$WINEPREFIX/}"
}
# Installs silently in the mode given (/AllUsers or /CurrentUser); the installer's exit code.
install() {
    [ -f "$setup" ] || fail "no installer at $setup: build the target windows_package"
    local code=0
    timeout 300 "$wine64" "$setup" /S "$1" || code=$?
    wineserver -w
    return "$code"
}
# The uninstall entry of a registry file (system.reg: every user's, user.reg: the current user's)
# with its values, or nothing. Wine writes the files as wineserver ends (wineserver -w).
uninstall_entry() {
    sed -n '/^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\YuanfanRecruitment\]/,/^$/p' \
        "$WINEPREFIX/$1"
}
# The one install left is of this kind (AllUsers or CurrentUser): its folder, entry and shortcuts.
check_one_install() {
    local kept gone kept_reg gone_reg kept_menu gone_menu kept_desktop gone_desktop
    if [ "$1" = AllUsers ]; then
        kept="$all_users_dir" gone="$current_user_dir" kept_reg=system.reg gone_reg=user.reg
        kept_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
        gone_menu="$user_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        kept_desktop="$drive/users/Public/Desktop" gone_desktop="$user_home/Desktop"
    else
        kept="$current_user_dir" gone="$all_users_dir" kept_reg=user.reg gone_reg=system.reg
        kept_menu="$user_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        gone_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
        kept_desktop="$user_home/Desktop" gone_desktop="$drive/users/Public/Desktop"
    fi
    [ -f "$kept/recruitment.exe" ] || fail "no program in $kept"
    [ ! -e "$gone" ] || fail "the other install is still there: $(ls "$gone" | head -3)"
    uninstall_entry "$kept_reg" | grep -q '"InstallMode"="'"$1"'"' || fail "no uninstall entry in $kept_reg"
    [ -z "$(uninstall_entry "$gone_reg")" ] || fail "the other install's uninstall entry stays in $gone_reg"
    [ -f "$kept_menu/远帆招聘系统.lnk" ] || fail "no Start-menu entry in $kept_menu"
    [ ! -e "$gone_menu/远帆招聘系统.lnk" ] || fail "the other install's Start-menu entry stays"
    [ -f "$kept_desktop/远帆招聘系统.lnk" ] || fail "no desktop icon in $kept_desktop"
    [ ! -e "$gone_desktop/远帆招聘系统.lnk" ] || fail "the other install's desktop icon stays"
    echo "one install, for $1"
}

case "$mode" in
installer)
    install /AllUsers || fail "the installer ended with $?"
    program_dir="$all_users_dir"
    [ -f "$program_dir/recruitment.exe" ] || fail "the installer put no program into $program_dir"
    [ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
    ls "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/"*.lnk >/dev/null 2>&1 \
        || fail "no Start-menu entry"
    # Add/Remove Programs shows its size (in KB, about the program's) and the day it was installed.
    size=$(uninstall_entry system.reg | sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)/\1/p')
    [ -n "$size" ] || fail "no EstimatedSize in the uninstall entry"
    actual=$(du -sk "$program_dir" | cut -f1)
    [ $((16#$size)) -gt $((actual / 2)) ] && [ $((16#$size)) -lt $((actual * 2)) ] \
        || fail "EstimatedSize $((16#$size)) KB, the folder holds $actual KB"
    uninstall_entry system.reg | grep -q '^"InstallDate"="'"$(date +%Y%m%d)"'"' \
        || fail "no InstallDate of today in the uninstall entry: $(uninstall_entry system.reg | grep InstallDate)"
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
update)
    install /AllUsers || fail "the installer ended with $?"
    # The installed files as the first install left them, marked by an old time.
    touch -d 2001-01-01 "$all_users_dir/recruitment.exe" "$all_users_dir/Qt6Core.dll"
    # This one stays open until it is killed.
    env -u WINERECRUITMENT_QUIT_WHEN_LISTED -u RECRUITMENT_QUIT_WHEN_LISTED \
        "$wine64" "C:\\Program Files\\远帆招聘系统\\recruitment.exe" &
    running=$!
    # Started once its database is there (wherever this version keeps it).
    for _ in $(seq 120); do
        database=$(ls "$user_data/date/hrdate.qzpt" "$all_users_dir/date/hrdate.qzpt" 2>/dev/null | head -n 1 || true)
        [ -n "$database" ] && break
        sleep 1
    done
    check_database "$database"
    code=0
    timeout 300 "$wine64" "$setup" /S /AllUsers || code=$?
    [ "$code" = 3 ] || fail "an install over the running program ended with $code, not 3"
    for f in recruitment.exe Qt6Core.dll; do
        [ "$(date -r "$all_users_dir/$f" +%Y)" = 2001 ] || fail "$f was replaced while the program ran"
    done
    echo "refused while the program runs: exit code 3, nothing replaced"
    kill "$running"
    wait "$running" 2>/dev/null || true
    running=""
    wineserver -w
    install /AllUsers || fail "the installer ended with $? once the program was closed"
    for f in recruitment.exe Qt6Core.dll; do
        [ "$(date -r "$all_users_dir/$f" +%Y)" != 2001 ] || fail "$f was not replaced once the program was closed"
    done
    check_database "$database"
    ;;
switch)
    install /CurrentUser || fail "the per-user install ended with $?"
    check_one_install CurrentUser
    install /AllUsers || fail "the install for every user ended with $?"
    check_one_install AllUsers
    install /CurrentUser || fail "the second per-user install ended with $?"
    check_one_install CurrentUser
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
wineserver -k 2>/dev/null || true
written=$(find "$HOME" -mindepth 1 | head -n 20)
[ -z "$written" ] || fail "Wine wrote into the home folder: $written"
echo "PASS: $mode"
