; The Windows x64 installer, made by scripts/package-windows.sh with Debian's makensis from the
; modules in dist/windows. It is given on the command line:
;   IDENTITY  the build's packaging/Identity.nsh (names and version from the build description)
;   FILES     the generated list of every module file, as install and remove macros per format
;   LICENSE   the licence text shown before installing
;   OUTFILE   the installer to write
; One section per format, both chosen by default. The uninstaller removes exactly the files the
; sections installed (those that were chosen, as recorded in the uninstall entry) and leaves
; everything else, the user's settings in %APPDATA% above all, where it is.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "${IDENTITY}"
!include "${FILES}"
!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${VANTREL_COMPANY_NAME} ${VANTREL_PRODUCT_NAME}"
!define UNINSTALLER "Uninstall.exe"

Name "${VANTREL_PRODUCT_NAME} ${VANTREL_VERSION}"
OutFile "${OUTFILE}"
; Only the uninstaller lives here; the modules go to the folders hosts scan.
InstallDir "$PROGRAMFILES64\${VANTREL_COMPANY_NAME}\${VANTREL_PRODUCT_NAME}"

VIProductVersion "${VANTREL_VERSION_QUAD}"
VIFileVersion "${VANTREL_VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${VANTREL_PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${VANTREL_COMPANY_NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${VANTREL_PRODUCT_NAME} ${VANTREL_VERSION} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VANTREL_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VANTREL_VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${VANTREL_COMPANY_NAME}, GPL-3.0-or-later"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; An earlier installation goes first, through its own uninstaller: it removes exactly what
; that version installed, so nothing of it stays behind beside the new files.
Section "-RemoveEarlierVersion"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        ; _?= keeps the uninstaller in place, so ExecWait waits for it to finish.
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
        ${If} $1 != 0
            SetErrors
            DetailPrint "The earlier version's uninstaller ended with $1"
            Abort
        ${EndIf}
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
    ${EndIf}
SectionEnd

Section "VST3 plug-in" SectionVst3
    !insertmacro VANTREL_INSTALL_VST3 "$COMMONFILES64\VST3"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledVST3" 1
SectionEnd

Section "CLAP plug-in" SectionClap
    !insertmacro VANTREL_INSTALL_CLAP "$COMMONFILES64\CLAP"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledCLAP" 1
SectionEnd

Section "-Register"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; The size of the chosen sections, in KB, as Add/Remove Programs shows it.
    StrCpy $0 0
    ${If} ${SectionIsSelected} ${SectionVst3}
        SectionGetSize ${SectionVst3} $1
        IntOp $0 $0 + $1
    ${EndIf}
    ${If} ${SectionIsSelected} ${SectionClap}
        SectionGetSize ${SectionClap} $1
        IntOp $0 $0 + $1
    ${EndIf}

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${VANTREL_PRODUCT_NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VANTREL_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VANTREL_COMPANY_NAME}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    !if "${VANTREL_COMPANY_WEBSITE}" != ""
        WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${VANTREL_COMPANY_WEBSITE}"
    !endif
SectionEnd

Section "Uninstall"
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InstalledVST3"
    ${If} $0 = 1
        !insertmacro VANTREL_REMOVE_VST3 "$COMMONFILES64\VST3"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InstalledCLAP"
    ${If} $0 = 1
        !insertmacro VANTREL_REMOVE_CLAP "$COMMONFILES64\CLAP"
    ${EndIf}

    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${VANTREL_COMPANY_NAME}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
