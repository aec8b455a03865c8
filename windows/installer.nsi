; The installer of the Windows edition (makensis, called by windows/package.sh).
;   makensis -DVERSION=1.0.0 -DLISTS=<folder with the lists of files> -DICON=<.ico>
;            -DOUTFILE=<installer path> windows/installer.nsi
;
; It installs for the current user (no administrator needed, under %LOCALAPPDATA%\Programs) or for
; every user of the machine (under Program Files); /S installs silently, /AllUsers or /CurrentUser
; choose the mode on the command line. A machine keeps one install: one of the other kind (or in
; another folder) is uninstalled first, after asking. Nothing is replaced while the program runs:
; the user is asked to close it, and a silent install ends with exit code 3 instead. The
; uninstaller removes the files it installed and nothing else: the records an installed copy keeps
; in %LOCALAPPDATA%\Yuanfan\recruitment (and those an earlier version kept beside the program)
; stay, and it says so.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "远帆招聘系统"
!define PROGRAM "recruitment.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\YuanfanRecruitment"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh
!include FileFunc.nsh

; The exit code of a silent install or uninstall that found the program running.
!define EXIT_RUNNING 3
; The exit code of a silent install that cannot replace an install of the other kind.
!define EXIT_OTHER_INSTALL 4

Var DataFolder ; the user's data folder, as the uninstaller names it

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "Yuanfan"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© Yuanfan"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "运行 ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsUser
!define MUI_UNCONFIRMPAGE_TEXT_TOP "卸载只删除程序文件，招聘记录不会被删除：它们留在数据文件夹 $DataFolder 里（为所有用户安装时，每个用户的记录在他自己的 %LOCALAPPDATA%\Yuanfan\recruitment 里）。以后再安装 ${PRODUCT}，会打开同样的记录。"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} 需要 64 位的 Windows。" /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    SetRegView 64
    !insertmacro MULTIUSER_UNINIT
    ReadEnvStr $DataFolder LOCALAPPDATA
    StrCpy $DataFolder "$DataFolder\Yuanfan\recruitment"
FunctionEnd

; The installer runs with administrator rights, which a program it starts would inherit: keeping
; its records where the user's later starts from the Start menu could not reach them. explorer.exe
; starts what it is handed in the user's own desktop session, with the user's own rights.
Function RunAsUser
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM}"'
FunctionEnd

; Waits until the program in folder $0 is closed, asking the user; a silent run ends with
; EXIT_RUNNING instead, before anything is replaced. The running programs are looked up by their
; file's path (Toolhelp, through NSIS's own System plug-in): a process whose path cannot be read
; (another user's) counts as this program when its name is.
!macro WAIT_UNTIL_CLOSED un
Function ${un}ProgramRuns ; $0 the folder; pushes 1 or 0
    Push $R1
    Push $R2
    Push $R3
    Push $R4
    Push $R5
    Push $R6
    Push $R7
    StrCpy $R1 0
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .R2'
    ${If} $R2 != -1
        ; PROCESSENTRY32W as laid out on x64: the size, the usage, the id, a gap, the heap id, the
        ; module, the threads, the parent, the priority, the flags, the name, the end's padding.
        System::Call '*(&l4, i, i, i, p, i, i, i, i, i, &w260, i) p .R3'
        System::Call 'kernel32::Process32FirstW(p R2, p R3) i .R4'
        ${DoWhile} $R4 != 0
            System::Call '*$R3(i, i, i .R5, i, p, i, i, i, i, i, &w260 .R6, i)'
            ${If} $R6 == "${PROGRAM}"
                System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R5) p .R7'
                ${If} $R7 == 0
                    StrCpy $R1 1
                ${Else}
                    System::Call 'kernel32::QueryFullProcessImageNameW(p R7, i 0, w .R6, *i ${NSIS_MAX_STRLEN}) i .R4'
                    System::Call 'kernel32::CloseHandle(p R7)'
                    ${If} $R6 == "$0\${PROGRAM}"
                        StrCpy $R1 1
                    ${EndIf}
                ${EndIf}
            ${EndIf}
            System::Call 'kernel32::Process32NextW(p R2, p R3) i .R4'
        ${Loop}
        System::Free $R3
        System::Call 'kernel32::CloseHandle(p R2)'
    ${EndIf}
    StrCpy $R2 $R1
    Pop $R7
    Pop $R6
    Pop $R5
    Pop $R4
    Pop $R3
    Exch $R2 ; the answer on the stack, $R2 as it was
    Exch
    Pop $R1
FunctionEnd

Function ${un}WaitUntilClosed
    Push $1
    ${Do}
        Call ${un}ProgramRuns
        Pop $1
        ${If} $1 == 0
            Pop $1
            Return
        ${EndIf}
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} 正在运行（$0）。$\r$\n$\r$\n请先保存正在编辑的记录并关闭 ${PRODUCT}，再点“重试”。点“取消”则不作任何改动，结束安装程序。" IDRETRY +3
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED ""
!insertmacro WAIT_UNTIL_CLOSED "un."

; Removes the install that the registry key of $2 (HKLM: every user's, HKCU: the current user's)
; names when it is not this one: a machine keeps one install, one Start-menu entry, one log.
; $3 is its mode's name for the uninstaller, $4 its description.
Function RemoveOtherInstall
    ${If} $2 == "HKLM"
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${Else}
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $0 == ""
    ${OrIf} $0 == $INSTDIR
        Return
    ${EndIf}
    ${IfNot} ${FileExists} "$0\uninstall.exe"
        Return
    ${EndIf}
    ${If} $3 == "AllUsers"
    ${AndIf} $MultiUser.Privileges != "Admin"
    ${AndIf} $MultiUser.Privileges != "Power"
        MessageBox MB_ICONSTOP "这台电脑上已经$4安装了 ${PRODUCT}（$0）。只有管理员才能替换它：请以管理员身份运行安装程序，并选择为所有用户安装。" /SD IDOK
        SetErrorLevel ${EXIT_OTHER_INSTALL}
        Quit
    ${EndIf}
    MessageBox MB_OKCANCEL|MB_ICONQUESTION "这台电脑上已经$4安装了 ${PRODUCT}（$0）。$\r$\n$\r$\n一台电脑只保留一份 ${PRODUCT}：安装程序先卸载那一份，再安装到 $INSTDIR。招聘记录不受影响。" /SD IDOK IDOK +3
    SetErrorLevel ${EXIT_OTHER_INSTALL}
    Quit
    Call WaitUntilClosed
    DetailPrint "卸载$4的安装：$0"
    ; In place (_?=), so that it is done when ExecWait returns; its own file and folder are left to us.
    ExecWait '"$0\uninstall.exe" /S /$3 _?=$0' $1
    Delete "$0\uninstall.exe"
    RMDir "$0"
FunctionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    ; Before anything is replaced: the program closed, here and in an install of the other kind.
    StrCpy $0 "$INSTDIR"
    Call WaitUntilClosed
    StrCpy $2 "HKLM"
    StrCpy $3 "AllUsers"
    StrCpy $4 "为所有用户"
    Call RemoveOtherInstall
    StrCpy $2 "HKCU"
    StrCpy $3 "CurrentUser"
    StrCpy $4 "为当前用户"
    Call RemoveOtherInstall
    SetOutPath "$INSTDIR"
    ; A portable copy's marker (a zip unpacked over this folder) would make the installed program
    ; keep its records beside itself: an installed copy never has one.
    Delete "$INSTDIR\portable.txt"
    ; The list of files is written by package.sh, and the uninstaller removes the same list.
    !include "${LISTS}/files-install.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Yuanfan"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ; Add/Remove Programs shows the size (in KB) and the day of the install.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
SectionEnd

Section "桌面快捷方式" SecDesktop
    CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "程序本身及其运行所需的文件。"
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "在桌面上放一个 ${PRODUCT} 的快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    StrCpy $0 "$INSTDIR"
    Call un.WaitUntilClosed
    !include "${LISTS}/files-uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\portable.txt"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    ; Only empty folders go: a data folder beside the program stays with the records in it.
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DetailPrint "招聘记录没有删除，留在数据文件夹 $DataFolder 里。"
    ${If} ${FileExists} "$INSTDIR\date\*.*"
        DetailPrint "较早的版本在程序文件夹里保存的记录也保留着：$INSTDIR\date"
    ${EndIf}
SectionEnd
