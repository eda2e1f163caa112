#!/usr/bin/env bash
# Essai de l'installateur Windows sous Wine, dans un préfixe Wine neuf (celui
# d'un poste où le programme n'a jamais été installé) :
#  1. installation silencieuse (/S) pour l'utilisateur courant ; le programme,
#     son raccourci du menu Démarrer et son inscription (éditeur, version,
#     taille, icône) sont là ;
#  2. les ressources du programme installé, lues par Windows : informations
#     de version en français, manifeste, icône avec son alpha et ses couleurs ;
#  3. le programme installé démarre et ouvre sa fenêtre (sous Xvfb) ; tant
#     qu'il tourne, la désinstallation et l'installation silencieuses
#     refusent (code 2) sans rien changer ;
#  4. fermé, le programme se réinstalle par-dessus lui-même ;
#  5. la désinstallation silencieuse inscrite rend la main une fois finie :
#     le programme, le raccourci et l'inscription sont partis, le dossier de
#     l'utilisateur et les projets restent ;
#  6. un dossier du programme où rien d'autre n'a été mis part aussi.
#   essai_installateur_wine.sh <installateur …-setup.exe> <fermer-fenetre> <dossier de sortie>
#                              <lire-ressources.exe> <icône PNG du programme>
# Code 77 : essai sauté (outils X ou Wine absents).
set -uo pipefail

installateur="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fermer="$2"
sortie="$(mkdir -p "$3" && cd "$3" && pwd)"
lire_ressources="$4"
icone_png="$5"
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

cle='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SirvaneModbus'
version="$(basename "$installateur" | sed -n 's/^sirvane-modbus-\([0-9.]*\)-setup\.exe$/\1/p')"
[ -n "$version" ] || echec "version illisible dans le nom de l'installateur : $installateur"

# La valeur $1 de l'inscription du programme, telle que « reg » l'affiche.
inscrit() {
  wine reg query "$cle" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# Lance une ligne de commande Windows telle quelle (guillemets et « _?= »
# compris), comme le ferait un script d'un service informatique ; rend son code.
commande_windows() {
  local fichier code=0
  fichier="$(mktemp "$WINEPREFIX/drive_c/commande-XXXXXX.bat")"
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" > "$fichier"
  wine cmd /c "$(winepath -w "$fichier" 2>/dev/null | tr -d '\r\n')" || code=$?
  rm -f "$fichier"
  return "$code"
}

# Tout ce que l'installation pose est là (après un refus : rien n'a changé).
verifier_installe() {
  [ -f "$programme" ] || echec "$1 : programme absent ($programme)"
  [ -f "$dossier/desinstaller.exe" ] || echec "$1 : désinstallateur absent"
  [ -f "$raccourci" ] || echec "$1 : raccourci du menu Démarrer absent ($raccourci)"
  [ "$(inscrit DisplayName)" = "Sirvane Modbus" ] || echec "$1 : programme absent de la liste des programmes installés"
}

# 1. Installation silencieuse, et l'inscription que montrent les paramètres
# de Windows.
lancer "$installateur" /S || echec "l'installateur a échoué (code $?)"
verifier_installe "installation"
for attendu in "DisplayVersion=$version" "Publisher=Tessaly" "NoModify=0x1" "NoRepair=0x1"; do
  nom="${attendu%%=*}"
  [ "$(inscrit "$nom")" = "${attendu#*=}" ] || echec "inscription : $nom vaut « $(inscrit "$nom") », attendu « ${attendu#*=} »"
done
taille="$(inscrit EstimatedSize)"
[[ "$taille" =~ ^0x[0-9a-fA-F]+$ ]] && [ $((taille)) -ge 1024 ] \
  || echec "inscription : taille « $taille » (en Kio, au moins celle du programme)"
icone_inscrite="$(inscrit DisplayIcon)"
[ -f "$(winepath -u "${icone_inscrite%,0}" 2>/dev/null)" ] || echec "inscription : icône « $icone_inscrite » introuvable"
desinstallation_silencieuse="$(inscrit QuietUninstallString)"
[[ "$desinstallation_silencieuse" == *" /S _?="* ]] \
  || echec "inscription : désinstallation silencieuse « $desinstallation_silencieuse » lancée hors place (elle n'attendrait pas)"
echo "installé : $programme"

# 2. Les ressources du programme installé, lues par Windows.
ressources="$(bash "$racine/outils/wine-lancer.sh" "$lire_ressources" "$(winepath -w "$programme" 2>/dev/null | tr -d '\r\n')" | tr -d '\r')" \
  || echec "ressources du programme illisibles"
ressource() { sed -n "s/^$1=//p" <<<"$ressources"; }
for attendu in \
    "version.fixe=$version.0" "version.FileVersion=$version" "version.ProductVersion=$version" \
    "version.ProductName=Sirvane Modbus" "version.CompanyName=Tessaly" "version.langue=040c04b0" \
    "manifeste.dpiAwareness=PerMonitorV2" "manifeste.activeCodePage=UTF-8" "icone.alpha_max=255"; do
  nom="${attendu%%=*}"
  [ "$(ressource "$nom")" = "${attendu#*=}" ] || echec "ressource $nom : « $(ressource "$nom") », attendu « ${attendu#*=} »"
done
[[ "$(ressource version.FileDescription)" == *supervision* ]] \
  || echec "description du programme : « $(ressource version.FileDescription) »"
# Les couleurs de l'icône dessinée sont celles de l'image (moyenne à 8 près
# par composante) : ni rouge et bleu échangés, ni fond noir.
moyenne_png="$(convert "$icone_png" -alpha off -scale '1x1!' -depth 8 txt:- | grep -o '([0-9]*,[0-9]*,[0-9]*' | tr -d '(' | head -n 1)"
awk -F, -v a="$(ressource icone.moyenne)" -v b="$moyenne_png" 'BEGIN {
  n = split(a, x, ","); split(b, y, ",")
  if (n != 3) exit 1
  for (i = 1; i <= 3; i++) if (x[i] - y[i] > 8 || y[i] - x[i] > 8) exit 1
}' || echec "icône dessinée en couleur moyenne « $(ressource icone.moyenne) », celle de l'image est « $moyenne_png »"
echo "ressources du programme : version $version, manifeste, icône ($(ressource icone.moyenne))"

# 3. Le programme installé démarre et ouvre sa fenêtre ; tant qu'il tourne,
# ni la désinstallation ni l'installation ne le touchent.
(exec bash "$racine/outils/wine-lancer.sh" "$programme" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_fenetre
capturer_dessin "$sortie/installe_wine.png"
changement_programme="$(stat -c %Z "$programme")"
code=0; commande_windows "$desinstallation_silencieuse" || code=$?
[ "$code" -eq 2 ] || echec "désinstallation pendant que le programme tourne : code $code, attendu 2 (refus)"
verifier_installe "désinstallation refusée"
code=0; lancer "$installateur" /S || code=$?
[ "$code" -eq 2 ] || echec "installation pendant que le programme tourne : code $code, attendu 2 (refus)"
verifier_installe "installation refusée"
[ "$(stat -c %Z "$programme")" = "$changement_programme" ] || echec "installation refusée : le programme a été touché"
kill -0 "$programme_pid" 2>/dev/null || echec "le programme s'est arrêté pendant les refus"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "le programme installé a fini avec le code $code"
echo "le programme installé a ouvert sa fenêtre ($sortie/installe_wine.png) ; désinstallation et installation refusées pendant ce temps"

# 4. Fermé, le programme se réinstalle par-dessus lui-même.
lancer "$installateur" /S || echec "la réinstallation a échoué (code $?)"
verifier_installe "réinstallation"

# Le dossier de l'utilisateur et un projet rangé par mégarde dans le dossier
# du programme : ni l'un ni l'autre ne doit disparaître.
mkdir -p "$utilisateur"
printf 'empreinte' > "$utilisateur/enseignant.sha256"
printf '[]' > "$dossier/mon projet.qzt"

# 5. La désinstallation silencieuse inscrite, telle quelle : à son retour, le
# travail est fait (aucune attente de plus).
code=0; commande_windows "$desinstallation_silencieuse" || code=$?
[ "$code" -eq 0 ] || echec "la désinstallation silencieuse a échoué (code $code)"
[ ! -e "$programme" ] || echec "programme encore là au retour de la désinstallation"
[ ! -e "$raccourci" ] || echec "raccourci encore là au retour de la désinstallation"
if wine reg query "$cle" >/dev/null 2>&1; then
  echec "programme encore inscrit au retour de la désinstallation"
fi
# Le désinstallateur, lui, ne peut s'effacer qu'une fois fini : il part juste
# après (au plus 60 s).
attendre_disparition() {
  for _ in $(seq 1 600); do
    [ -e "$1" ] || return 0
    sleep 0.1
  done
  echec "$2"
}
attendre_disparition "$dossier/desinstaller.exe" "désinstallateur encore là 60 s après la désinstallation"
[ "$(cat "$utilisateur/enseignant.sha256")" = "empreinte" ] || echec "dossier de l'utilisateur touché"
[ -f "$dossier/mon projet.qzt" ] || echec "projet effacé par la désinstallation"

# 6. Sans rien d'autre dedans, le dossier du programme part aussi.
rm -f "$dossier/mon projet.qzt"
lancer "$installateur" /S || echec "la dernière installation a échoué (code $?)"
code=0; commande_windows "$desinstallation_silencieuse" || code=$?
[ "$code" -eq 0 ] || echec "la dernière désinstallation silencieuse a échoué (code $code)"
attendre_disparition "$dossier" "dossier du programme encore là 60 s après la désinstallation : $(ls -A "$dossier" 2>&1)"
wineserver -k 2>/dev/null || true
echo "installation, refus pendant que le programme tourne, réinstallation et désinstallation silencieuses : réussies"
exit 0
