; Installateur Windows de Sirvane Modbus (NSIS 3), pour l'utilisateur courant :
; aucun droit d'administrateur demandé. Construit par outils/construire-windows.sh :
;   makensis -INPUTCHARSET UTF8 -DVERSION=… -DPROGRAMME=… -DICONE=… -DSORTIE=… installateur.nsi
;
; La désinstallation retire le programme, ses raccourcis et son inscription,
; jamais le dossier de l'utilisateur (%APPDATA%\Sirvane Modbus M221) ni les
; projets.
; Installateur 64 bits, comme le programme (et Wine 64 bits seul suffit).
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define NOM "Sirvane Modbus"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\SirvaneModbus"
!define CLE_PROGRAMME "Software\Sirvane Modbus"

Name "${NOM}"
OutFile "${SORTIE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NOM}"
InstallDirRegKey HKCU "${CLE_PROGRAMME}" "Dossier"
BrandingText "${NOM} ${VERSION}"

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\sirvane-modbus.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer ${NOM}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "${NOM}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de ${NOM}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "${NOM}"

Section "Programme"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=sirvane-modbus.exe" "${PROGRAMME}"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${NOM}"
  CreateShortcut "$SMPROGRAMS\${NOM}\${NOM}.lnk" "$INSTDIR\sirvane-modbus.exe" "" "$INSTDIR\sirvane-modbus.exe" 0
  CreateShortcut "$SMPROGRAMS\${NOM}\Désinstaller ${NOM}.lnk" "$INSTDIR\desinstaller.exe"

  WriteRegStr HKCU "${CLE_PROGRAMME}" "Dossier" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "${NOM}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\sirvane-modbus.exe,0"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\sirvane-modbus.exe"
  Delete "$INSTDIR\desinstaller.exe"
  ; Le dossier n'est retiré que s'il est vide : rien de ce que l'utilisateur
  ; y aurait mis n'est effacé.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${NOM}\${NOM}.lnk"
  Delete "$SMPROGRAMS\${NOM}\Désinstaller ${NOM}.lnk"
  RMDir "$SMPROGRAMS\${NOM}"

  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
  DeleteRegKey HKCU "${CLE_PROGRAMME}"
SectionEnd
