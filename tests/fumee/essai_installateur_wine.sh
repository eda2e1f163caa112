#!/usr/bin/env bash
# Essai de l'installateur Windows sous Wine, dans un préfixe Wine neuf (celui
# d'un poste où le programme n'a jamais été installé) :
#  1. installation silencieuse (/S) pour l'utilisateur courant ;
#  2. le programme installé et son raccourci du menu Démarrer sont là, le
#     programme installé démarre et ouvre sa fenêtre (sous Xvfb) ;
#  3. la désinstallation silencieuse retire le programme, le raccourci et son
#     inscription, mais laisse le dossier de l'utilisateur et les projets.
#   essai_installateur_wine.sh <installateur …-setup.exe> <fermer-fenetre> <dossier de sortie>
# Code 77 : essai sauté (outils X ou Wine absents).
set -uo pipefail

installateur="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fermer="$2"
sortie="$(mkdir -p "$3" && cd "$3" && pwd)"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils
command -v wine >/dev/null 2>&1 || { echo "wine absent (essai sauté)"; exit 77; }
if [ ! -f "$installateur" ]; then
  echo "installateur introuvable : $installateur (outils/construire-windows.sh le fait ; essai sauté)"
  exit 77
fi

export WINEPREFIX="$sortie/wine-installation"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX" "$sortie/programme.err"
export SIRVANE_WINEPREFIX="$WINEPREFIX"
lancer() { bash "$racine/outils/wine-lancer.sh" "$@"; }

# L'écran d'abord : le serveur de Wine démarré sans écran ne pourrait plus
# ouvrir de fenêtre.
demarrer_xvfb

# Les dossiers de l'utilisateur de Wine, vus de Linux.
wineboot -i >/dev/null 2>&1
local_appdata="$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
[ -d "$local_appdata" ] && [ -d "$appdata" ] || echec "dossiers de l'utilisateur de Wine introuvables"
dossier="$local_appdata/Programs/Sirvane Modbus"
programme="$dossier/sirvane-modbus.exe"
raccourci="$appdata/Microsoft/Windows/Start Menu/Programs/Sirvane Modbus/Sirvane Modbus.lnk"
utilisateur="$appdata/Sirvane Modbus M221"

# 1. Installation silencieuse.
lancer "$installateur" /S || echec "l'installateur a échoué (code $?)"
[ -f "$programme" ] || echec "programme non installé : $programme"
[ -f "$dossier/desinstaller.exe" ] || echec "désinstallateur absent"
[ -f "$raccourci" ] || echec "raccourci du menu Démarrer absent : $raccourci"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SirvaneModbus' >/dev/null 2>&1 \
  || echec "programme absent de la liste des programmes installés"
echo "installé : $programme"

# 2. Le programme installé démarre et ouvre sa fenêtre.
(exec bash "$racine/outils/wine-lancer.sh" "$programme" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_fenetre
capturer_dessin "$sortie/installe_wine.png"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "le programme installé a fini avec le code $code"
echo "le programme installé a ouvert sa fenêtre : $sortie/installe_wine.png"

# Le dossier de l'utilisateur et un projet rangé par mégarde dans le dossier
# du programme : ni l'un ni l'autre ne doit disparaître.
mkdir -p "$utilisateur"
printf 'empreinte' > "$utilisateur/enseignant.sha256"
printf '[]' > "$dossier/mon projet.qzt"

# 3. Désinstallation silencieuse. Le désinstallateur se recopie ailleurs et
# rend la main aussitôt : on attend qu'il ait fini (plus aucun processus
# dans ce préfixe Wine), puis que le programme et le raccourci aient disparu.
lancer "$dossier/desinstaller.exe" /S || echec "le désinstallateur a échoué (code $?)"
timeout 60 wineserver -w 2>/dev/null || true
for _ in $(seq 1 300); do
  [ -e "$programme" ] || [ -e "$raccourci" ] || break
  sleep 0.1
done
[ ! -e "$programme" ] || echec "programme encore là après la désinstallation"
[ ! -e "$dossier/desinstaller.exe" ] || echec "désinstallateur encore là"
[ ! -e "$raccourci" ] || echec "raccourci encore là après la désinstallation"
if wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SirvaneModbus' >/dev/null 2>&1; then
  echec "programme encore inscrit après la désinstallation"
fi
[ "$(cat "$utilisateur/enseignant.sha256")" = "empreinte" ] || echec "dossier de l'utilisateur touché"
[ -f "$dossier/mon projet.qzt" ] || echec "projet effacé par la désinstallation"
wineserver -k 2>/dev/null || true
echo "installation, démarrage et désinstallation silencieux : réussis"
exit 0
