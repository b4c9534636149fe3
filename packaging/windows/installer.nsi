; The Windows installer: per user (default, no administrator needed) or for
; all users (/AllUsers), silent with /S; /FOLDER="…" names the folder that
; keeps the phrase histories and memos, such as the office's shared folder.
;   makensis -DVERSION=1.3.0.0 -DSTAGE=DIR -DOUTFILE=FILE installer.nsi
; STAGE holds what the zip holds (mivona.exe, its DLLs and plug-ins, Readme.txt,
; LICENSE) and mivona-launcher.exe, which the Start-menu entry starts.
Unicode true
; A 64-bit installer for the 64-bit program: it needs no 32-bit layer (WoW64,
; or Wine's wine32) and sees the 64-bit registry and Program Files.
Target amd64-unicode

!ifndef VERSION | STAGE | OUTFILE
  !error "Give -DVERSION=, -DSTAGE= and -DOUTFILE="
!endif

!define APP_NAME "Mivona"
!define APP_TITLE "Mivona 電話応対メモ"
!define PUBLISHER "Mivona 開発チーム"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mivona"
; The folder that keeps the phrase histories and memos, where the launcher
; starts the program: asked on a page of its own, or given by /FOLDER= (the
; silent installs of an office). It is kept as the value Folder of
; SETTINGS_KEY, for every user (HKLM) or for the user (HKCU) as the install
; is, and may name %USERPROFILE% and the like. The default is each user's own
; folder, which the launcher makes on the user's first start; any other must
; be there. Uninstalling removes the value and never touches a folder.
!define SETTINGS_KEY "Software\Mivona"
!define DEFAULT_FOLDER "%USERPROFILE%\Mivona"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include nsDialogs.nsh

Name "${APP_TITLE}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${APP_TITLE}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APP_TITLE} セットアップ"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${PUBLISHER}"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
Page custom FolderPage FolderPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Var Folder       ; as kept: %USERPROFILE% and the like unexpanded
Var FolderField

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FOLDER=" $Folder
  ${If} ${Errors}
    StrCpy $Folder ""
  ${ElseIf} ${Silent}
    ; A silent install has no page to ask again on: a folder named so that
    ; it means nothing wherever the program starts installs nothing.
    Push $Folder
    Call IsFullFolderName
    Pop $0
    ${If} $0 != 1
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; The earlier install's choice in the registry of this install mode, else
; each user's own folder.
Function DefaultFolder
  ReadRegStr $Folder SHCTX "${SETTINGS_KEY}" "Folder"
  ${If} $Folder == ""
    StrCpy $Folder "${DEFAULT_FOLDER}"
  ${EndIf}
FunctionEnd

; Pushes 1 for a folder named from a drive (C:\…) or a server (\\server\
; share\…) once %NAME% is expanded, else 0: only such a name means the same
; folder wherever the program starts.
Function IsFullFolderName
  Exch $0
  Push $1
  ExpandEnvStrings $0 $0
  StrCpy $1 $0 2 1
  ${If} $1 == ":\"
    StrCpy $0 1
  ${Else}
    StrCpy $1 $0 2
    StrLen $0 $0
    ${If} $1 == "\\"
    ${AndIf} $0 > 2
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

Function FolderPage
  ${If} $Folder == ""
    Call DefaultFolder
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "メモと履歴の保存先" \
    "Mivona が入力の履歴 (Mivona.dat) とメモを保存するフォルダを選んでください。"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u \
    "事務所の何台ものパソコンで履歴を共有するときは、ファイルサーバーの共有フォルダ (\\サーバー\共有\… やネットワーク ドライブ上のフォルダ) を選んでください。$\r$\n既定の ${DEFAULT_FOLDER} では、ユーザーごとに自分のフォルダを使います。"
  Pop $0
  ${NSD_CreateText} 0 44u -64u 13u "$Folder"
  Pop $FolderField
  ${NSD_CreateBrowseButton} -60u 43u 60u 15u "参照(&R)..."
  Pop $0
  ${NSD_OnClick} $0 BrowseFolder
  ${NSD_CreateLabel} 0 66u 100% 30u \
    "共有フォルダは、インストールの前に作っておいてください。Mivona の起動時にフォルダに接続できないときは、再試行するかどうかをたずねます。"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function BrowseFolder
  ${NSD_GetText} $FolderField $0
  ExpandEnvStrings $0 $0
  nsDialogs::SelectFolderDialog "メモと履歴を保存するフォルダを選んでください。" "$0"
  Pop $0
  ${If} $0 != "error"
    ${NSD_SetText} $FolderField "$0"
  ${EndIf}
FunctionEnd

Function FolderPageLeave
  ${NSD_GetText} $FolderField $0
  Push $0
  Call IsFullFolderName
  Pop $1
  ${If} $1 != 1
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "フォルダは C:\… や \\サーバー\共有\… のように、ドライブまたはサーバーから指定してください。"
    Abort
  ${EndIf}
  ExpandEnvStrings $1 $0
  ${If} $0 != "${DEFAULT_FOLDER}"
  ${AndIfNot} ${FileExists} "$1\*.*"
    ${If} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "フォルダ $1 が見つかりません。$\r$\nこのまま保存先にしますか？" IDNO`
      Abort
    ${EndIf}
  ${EndIf}
  StrCpy $Folder $0
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "${APP_NAME}"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${If} $Folder == ""
    Call DefaultFolder
  ${EndIf}
  WriteRegExpandStr SHCTX "${SETTINGS_KEY}" "Folder" "$Folder"

  ; The launcher starts the program in the folder set above; the shortcut
  ; itself starts in one that is always there, so that a server switched
  ; off is the launcher's to tell.
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\${APP_TITLE}.lnk" "$INSTDIR\mivona-launcher.exe" "" "$INSTDIR\mivona.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_TITLE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\mivona.exe$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode /S"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP_TITLE}.lnk"
  ; Only what the installer put there: the staged files are listed at build
  ; time, so nothing a user added to the folder is lost.
  !include "${STAGE}.uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegValue SHCTX "${SETTINGS_KEY}" "Folder"
  DeleteRegKey /ifempty SHCTX "${SETTINGS_KEY}"
SectionEnd
