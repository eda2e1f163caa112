; Installateur Windows de Sirvane Modbus (NSIS 3), pour l'utilisateur courant :
; aucun droit d'administrateur demandé. Construit par outils/construire-windows.sh :
;   makensis -INPUTCHARSET UTF8 -DVERSION=… -DPROGRAMME=… -DICONE=… -DSORTIE=… installateur.nsi
;
; La désinstallation retire le programme, ses raccourcis et son inscription,
; jamais le dossier de l'utilisateur (%APPDATA%\Sirvane Modbus M221) ni les
; projets.
;
; Ni l'installation ni la désinstallation ne se font pendant que le programme
; tourne : elles demandent de le fermer (en silencieux, /S, elles s'arrêtent
; avec le code 2 sans rien changer). La désinstallation silencieuse inscrite
; (QuietUninstallString) est lancée en place (« _?= ») : elle rend la main
; une fois son travail fini, avec son code.

; Installateur 64 bits, comme le programme (et Wine 64 bits seul suffit).
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define NOM "Sirvane Modbus"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\SirvaneModbus"
!define CLE_PROGRAMME "Software\Sirvane Modbus"
!define EDITEUR "Tessaly"
; Le mutex que pose le programme tant qu'il est ouvert : même nom que
; nom_marque_programme_ouvert (src/plateforme/programme_ouvert.hpp).
!define MARQUE_OUVERT "Local\SirvaneModbus.ProgrammeOuvert"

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
VIAddVersionKey /LANG=${LANG_FRENCH} "CompanyName" "${EDITEUR}"

; Tant que le programme est ouvert (sa marque existe), demande de le fermer :
; « Réessayer » regarde de nouveau, « Annuler » arrête (code 1). En
; silencieux, arrêt aussitôt avec le code 2. Rien n'a encore été changé.
!macro FONCTION_PROGRAMME_FERME PREFIXE ACTION
Function ${PREFIXE}attendre_programme_ferme
  encore:
  ; SYNCHRONIZE (0x00100000) suffit pour ouvrir le mutex sans le prendre.
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${MARQUE_OUVERT}") p .r0'
  ${If} $0 = 0
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r0)'
  ${If} ${Silent}
    SetErrorLevel 2
    Quit
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NOM} est ouvert.$\r$\n$\r$\nFermez-le, puis cliquez sur « Réessayer » pour continuer ${ACTION}." IDRETRY encore
  SetErrorLevel 1
  Quit
FunctionEnd
!macroend
!insertmacro FONCTION_PROGRAMME_FERME "" "l'installation"
!insertmacro FONCTION_PROGRAMME_FERME "un." "la désinstallation"

; Efface le programme installé ; s'il reste (un programme en marche que sa
; marque n'a pas montré, comme une version plus ancienne), même question que
; ci-dessus. Appelé avant tout autre changement.
!macro FONCTION_EFFACER_PROGRAMME PREFIXE ACTION
Function ${PREFIXE}effacer_programme
  encore:
  Delete "$INSTDIR\sirvane-modbus.exe"
  ${IfNot} ${FileExists} "$INSTDIR\sirvane-modbus.exe"
    Return
  ${EndIf}
  ${If} ${Silent}
    SetErrorLevel 2
    Quit
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NOM} est ouvert (le fichier $INSTDIR\sirvane-modbus.exe est en cours d'utilisation).$\r$\n$\r$\nFermez-le, puis cliquez sur « Réessayer » pour continuer ${ACTION}." IDRETRY encore
  SetErrorLevel 1
  Quit
FunctionEnd
!macroend
!insertmacro FONCTION_EFFACER_PROGRAMME "" "l'installation"
!insertmacro FONCTION_EFFACER_PROGRAMME "un." "la désinstallation"

Function .onInit
  Call attendre_programme_ferme
FunctionEnd

Function un.onInit
  Call un.attendre_programme_ferme
FunctionEnd

Section "Programme"
  SetShellVarContext current
  Call effacer_programme
  SetOutPath "$INSTDIR"
  File "/oname=sirvane-modbus.exe" "${PROGRAMME}"
  WriteUninstaller "$INSTDIR\desinstaller.exe"

  CreateDirectory "$SMPROGRAMS\${NOM}"
  CreateShortcut "$SMPROGRAMS\${NOM}\${NOM}.lnk" "$INSTDIR\sirvane-modbus.exe" "" "$INSTDIR\sirvane-modbus.exe" 0
  CreateShortcut "$SMPROGRAMS\${NOM}\Désinstaller ${NOM}.lnk" "$INSTDIR\desinstaller.exe"

  WriteRegStr HKCU "${CLE_PROGRAMME}" "Dossier" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "${NOM}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "${EDITEUR}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\sirvane-modbus.exe,0"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  ; En place (« _?= », dernier paramètre, sans guillemets même avec des
  ; espaces) : le désinstallateur ne se recopie pas ailleurs pour rendre la
  ; main aussitôt, il la rend une fois fini.
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
  ; Taille en Kio, celle que montrent les paramètres de Windows.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.effacer_programme
  Delete "$INSTDIR\desinstaller.exe"
  ; Le dossier n'est retiré que s'il est vide : rien de ce que l'utilisateur
  ; y aurait mis n'est effacé.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${NOM}\${NOM}.lnk"
  Delete "$SMPROGRAMS\${NOM}\Désinstaller ${NOM}.lnk"
  RMDir "$SMPROGRAMS\${NOM}"

  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
  DeleteRegKey HKCU "${CLE_PROGRAMME}"

  ${If} ${FileExists} "$INSTDIR\desinstaller.exe"
    ; Lancé en place (« _?= ») : c'est lui qui tourne, et Windows ne laisse
    ; pas effacer un programme en marche. Un interpréteur de commandes caché,
    ; qui lui survit, l'efface dès qu'il est fini (un essai par seconde, une
    ; minute au plus), puis le dossier s'il est vide. Il est lancé hors du
    ; dossier, qui ne pourrait pas partir tant qu'il est le dossier courant
    ; d'un processus.
    SetOutPath "$TEMP"
    ExecShell "" "$SYSDIR\cmd.exe" '/d /q /c "for /l %i in (1,1,60) do @(ping -n 2 127.0.0.1 >nul & del /f /q "$INSTDIR\desinstaller.exe" 2>nul & if not exist "$INSTDIR\desinstaller.exe" (rmdir "$INSTDIR" 2>nul & exit))"' SW_HIDE
  ${EndIf}
SectionEnd
