#!/usr/bin/env bash
# Mesure du processeur au repos : le vrai programme sous un serveur X virtuel,
# un petit projet ouvert, aucune action de l'utilisateur. Après 3 s de
# démarrage, lit utime + stime de /proc/<pid>/stat avant et après 10 s et
# affiche le pourcentage d'un cœur (objectif : au plus 3 %), puis ferme le
# programme. Deux cas : automate simulé en ligne (valeurs vivantes), et
# système sans automate (connexion refusée, nouvel essai toutes les 2 s).
#   mesurer-repos.sh <dossier de construction> [durée en s, 10 par défaut]
# Ce n'est pas un essai : le script rend 0 dès que la mesure est faite, quel
# que soit le chiffre.
set -uo pipefail

construction="$(cd "${1:?usage : mesurer-repos.sh <dossier de construction> [durée]}" && pwd)"
duree="${2:-10}"
[[ "$duree" =~ ^[0-9]+$ ]] && [ "$duree" -ge 1 ] && [ "$duree" -le 600 ] || {
  echo "Durée invalide : $duree (secondes, de 1 à 600)" >&2; exit 2; }
programme="$construction/sirvane-modbus"
automate="$construction/tests/automate-simule"
fermer="$construction/tests/fermer-fenetre"
titre="Sirvane Modbus - Tessaly - v1.1.0"
[ -x "$programme" ] || { echo "Programme introuvable : $programme (construisez d'abord)" >&2; exit 1; }
for outil in Xvfb xprop xdotool; do
  command -v "$outil" >/dev/null 2>&1 || { echo "Outil absent : $outil" >&2; exit 1; }
done

travail="$(mktemp -d "${TMPDIR:-/tmp}/sirvane-repos.XXXXXX")"
xvfb_pid=""
programme_pid=""
automate_pid=""
arreter() {  # arrête un de nos processus par son numéro, au plus 10 s
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
nettoyer() {
  arreter "$programme_pid"
  arreter "$automate_pid"
  arreter "$xvfb_pid"
  rm -rf "$travail"
}
trap nettoyer EXIT

# Un serveur X virtuel sur un numéro libre.
numero=""
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$travail/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      if DISPLAY=":$n" xprop -root >/dev/null 2>&1; then numero="$n"; break; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$numero" ] && break
    arreter "$xvfb_pid"; xvfb_pid=""
  fi
done
[ -n "$numero" ] || { echo "Impossible de démarrer Xvfb" >&2; exit 1; }
export DISPLAY=":$numero"

tics="$(getconf CLK_TCK)"
# utime + stime (champs 14 et 15, comptés après la parenthèse du nom).
temps_processeur() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# Tics des fils du rendu logiciel de Mesa (llvmpipe-*), qui dessinent pour
# le fil de l'interface sous Xvfb.
temps_rendu() {
  local total=0 t nom
  for t in /proc/"$1"/task/*; do
    nom="$(cat "$t/comm" 2>/dev/null)" || continue
    case "$nom" in
      llvmpipe*) total=$((total + $(sed 's/^.*) //' "$t/stat" 2>/dev/null | awk '{print $12 + $13}'))) ;;
    esac
  done
  echo "$total"
}

# mesurer <libellé> <port> <anime> : écrit le projet (avec un moteur animé
# sur %M0, le chien de garde de l'automate simulé, quand anime vaut 1), lance
# le programme, mesure, ferme.
mesurer() {
  local libelle="$1" port="$2" anime="$3"
  local moteur='"nom": "Moteur", "type_adresse": "BitM", "adresse_mw": 30'
  [ "$anime" = 1 ] && moteur='"nom": "Moteur", "type_adresse": "BitM", "adresse_mw": 0'
  local appdata="$travail/appdata-$port-$anime"
  mkdir -p "$appdata/Sirvane Modbus M221"
  local projet="$travail/repos-$port-$anime.qzt"
  cat > "$projet" <<JSON
[
  {
    "nom": "Banc au repos",
    "ip": "127.0.0.1",
    "port": $port,
    "unit_id": 255,
    "mots_poids_fort_en_premier": false,
    "image_fond": "m221.png",
    "widgets": [
      {"nom": "WATCHDOG", "type_adresse": "BitM", "adresse_mw": 0, "pos_x": 150.0, "pos_y": 120.0,
       "type_widget": {"VoyantTor": {"alarme": false}}},
      {"nom": "Compteur", "adresse_mw": 0, "pos_x": 400.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "½ s", "decimales": 0}}},
      {"nom": "Température", "adresse_mw": 2, "pos_x": 650.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "°C", "gain": 0.1, "decimales": 1, "alarme_haute": 90.0}}},
      {"nom": "Consigne vitesse", "adresse_mw": 10, "pos_x": 150.0, "pos_y": 450.0,
       "type_widget": {"Consigne": {"unite": "tr/min", "min": 0.0, "max": 3000.0}}},
      {$moteur, "pos_x": 400.0, "pos_y": 450.0,
       "type_widget": {"SymboleAnime": {"forme": "Moteur"}}},
      {"nom": "Marche pompe", "type_adresse": "BitM", "adresse_mw": 21, "pos_x": 650.0, "pos_y": 450.0,
       "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Bistable"}}}
    ]
  }
]
JSON
  printf '%s' "$projet" > "$appdata/Sirvane Modbus M221/dernier_projet.txt"

  APPDATA="$appdata" "$programme" >"$travail/programme.out" 2>"$travail/programme.err" &
  programme_pid=$!
  local fenetre=""
  for _ in $(seq 1 300); do
    fenetre="$(xdotool search --name "^${titre}\$" 2>/dev/null | head -n 1)"
    [ -n "$fenetre" ] && break
    kill -0 "$programme_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$fenetre" ]; then
    echo "$libelle : pas de fenêtre après 30 s" >&2
    sed 's/^/  programme> /' "$travail/programme.err" >&2
    arreter "$programme_pid"; programme_pid=""
    return 1
  fi
  sleep 3
  local avant apres rendu_avant rendu_apres
  avant="$(temps_processeur "$programme_pid")"
  rendu_avant="$(temps_rendu "$programme_pid")"
  sleep "$duree"
  apres="$(temps_processeur "$programme_pid")"
  rendu_apres="$(temps_rendu "$programme_pid")"
  awk -v a="$avant" -v b="$apres" -v ra="$rendu_avant" -v rb="$rendu_apres" -v t="$tics" -v d="$duree" -v l="$libelle" \
    'BEGIN { printf "%s : %.2f %% d'"'"'un cœur sur %d s (%d tics ; dont rendu logiciel llvmpipe %.2f %%) — objectif : au plus 3 %%\n", l, 100 * (b - a) / t / d, d, b - a, 100 * (rb - ra) / t / d }'

  # Fermeture par la case de la barre de titre quand l'outil est construit.
  if [ -x "$fermer" ]; then
    "$fermer" "$fenetre" >/dev/null 2>&1
    for _ in $(seq 1 100); do kill -0 "$programme_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  arreter "$programme_pid"
  programme_pid=""
}

# 1. Automate simulé en ligne.
if [ -x "$automate" ]; then
  coproc AUTOMATE { exec "$automate" --port 0; }
  automate_pid="$AUTOMATE_PID"
  port=""
  if read -r -t 10 port <&"${AUTOMATE[0]}" && [[ "$port" =~ ^[0-9]+$ ]]; then
    mesurer "En ligne, rien d'animé (automate simulé sur 127.0.0.1:$port)" "$port" 0
    mesurer "En ligne, un moteur animé sur le chien de garde" "$port" 1
  else
    echo "L'automate simulé n'a pas démarré : cas en ligne sauté." >&2
  fi
  arreter "$automate_pid"
  automate_pid=""
else
  echo "Automate simulé introuvable ($automate) : cas en ligne sauté." >&2
fi

# 2. Sans automate : un port de 127.0.0.1 où rien n'écoute.
port_libre="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 1)"
mesurer "Sans automate (127.0.0.1:$port_libre, connexion refusée)" "$port_libre" 0
exit 0
