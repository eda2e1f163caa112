#!/usr/bin/env bash
# Lance un programme Windows sous Wine, dans un préfixe Wine propre au dossier
# de construction (jamais ~/.wine), sans le bavardage de Wine.
#
# SIRVANE_WINEPREFIX : le préfixe ; par défaut <dossier du programme>/wine,
# le dossier du programme étant celui de la construction Windows.
# Le dossier %APPDATA% de Wine vient de son registre, pas de l'environnement
# Unix : SIRVANE_APPDATA (chemin Unix) le fixe depuis Wine (« set » de cmd).
set -euo pipefail
programme="$1"
shift
dossier="$(cd "$(dirname "$programme")" && pwd)"
# Les programmes de tests sont dans des sous-dossiers (tests/) : le préfixe
# reste celui du dossier de construction.
while [ "$dossier" != / ] && [ ! -f "$dossier/CMakeCache.txt" ]; do
  dossier="$(dirname "$dossier")"
done
export WINEPREFIX="${SIRVANE_WINEPREFIX:-$dossier/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/.sirvane-pret" ]; then
  mkdir -p "$WINEPREFIX"
  # Plusieurs tests démarrent en même temps : un seul crée le préfixe, les
  # autres attendent qu'il soit fini et que son serveur Wine se soit arrêté
  # (un programme lancé pendant cet arrêt perdrait sa liaison au serveur).
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.sirvane-pret" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w 2>/dev/null || true
      touch "$WINEPREFIX/.sirvane-pret"
    fi
  ) 9>"$WINEPREFIX.verrou"
fi
# Wine échoue parfois net au lancement, sans qu'une ligne du programme ait
# paru, quand le serveur Wine du préfixe s'arrête au même instant (entre deux
# tests lancés en parallèle) : un échec en moins d'une demi-seconde est
# retenté une fois, après une seconde. Un vrai échec du programme échoue de
# nouveau.
lancer_wine() {
  local debut code
  debut=$(date +%s%N)
  set +e
  wine "$@"
  code=$?
  if [ "$code" -ne 0 ] && [ $(( ($(date +%s%N) - debut) / 1000000 )) -lt 500 ]; then
    sleep 1
    wine "$@"
    code=$?
  fi
  set -e
  return "$code"
}

if [ -n "${SIRVANE_APPDATA:-}" ]; then
  # Un petit fichier de commandes fixe APPDATA puis lance le programme : cmd
  # y lit « set "NOM=valeur" » tel quel, blancs compris.
  appdata="$(winepath -w "$SIRVANE_APPDATA" 2>/dev/null | tr -d '\r\n')"
  lanceur="$(mktemp "$WINEPREFIX/drive_c/lancer-XXXXXX.bat")"
  printf '@set "APPDATA=%s"\r\n@"%s" %%*\r\n' "$appdata" \
    "$(winepath -w "$programme" 2>/dev/null | tr -d '\r\n')" > "$lanceur"
  code=0
  lancer_wine cmd /c "$(winepath -w "$lanceur" 2>/dev/null | tr -d '\r\n')" "$@" || code=$?
  rm -f "$lanceur"
  exit "$code"
fi
code=0
lancer_wine "$programme" "$@" || code=$?
exit "$code"
