#!/usr/bin/env bash
# Coût des images du vrai programme (construction Release) sous un serveur X
# virtuel avec le rendu logiciel de Mesa (llvmpipe) : processeur du
# processus entier (fils llvmpipe compris), par seconde et par image
# affichée, chaque chiffre à côté de son objectif, dans une seule exécution :
#   1. au repos : projet ouvert, automate simulé en ligne, rien ne bouge à
#      l'écran (objectif : au plus 3 % d'un cœur) ;
#   2. un symbole animé en marche (objectif : au plus 25 % d'un cœur, au plus
#      60 images par seconde) ;
#   3. le synoptique de 300 composants au repos, puis avec ses symboles animés
#      en marche (mêmes objectifs).
# Les images présentées sont comptées par le programme lui-même : il écrit
# leur nombre, au plus une fois par seconde, dans le fichier que nomme
# SIRVANE_COMPTE_IMAGES.
#   mesurer-image.sh <dossier de construction> [durée en s, 10 par défaut]
# Ce n'est pas un essai : le script rend 0 dès que la mesure est faite, quel
# que soit le chiffre.
set -uo pipefail

construction="$(cd "${1:?usage : mesurer-image.sh <dossier de construction> [durée]}" && pwd)"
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

# demarrer_xvfb, arreter et echec, partagés avec les essais sous Xvfb ; le nettoyage
# est celui de ce script (défini plus bas, il remplace celui des essais).
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/fumee/commun.sh"
travail="$(mktemp -d "${TMPDIR:-/tmp}/sirvane-image.XXXXXX")"
xvfb_pid=""
programme_pid=""
automate_pid=""
nettoyer() {
  arreter "$programme_pid"
  arreter "$automate_pid"
  arreter "$xvfb_pid"
  rm -rf "$travail"
}
trap nettoyer EXIT

# Un serveur X virtuel sur un numéro libre (celui des essais sous Xvfb).
sortie="$travail"
demarrer_xvfb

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


# Projet d'un système : mesurer_projet <fichier> <port> <composants JSON>.
ecrire_projet() {
  cat > "$1" <<JSON
[
  {
    "nom": "Banc de mesure",
    "ip": "127.0.0.1",
    "port": $2,
    "unit_id": 255,
    "mots_poids_fort_en_premier": false,
    "image_fond": "m221.png",
    "widgets": [
$3
    ]
  }
]
JSON
}

# Six composants ; le moteur sur %M0 (chien de garde de l'automate simulé,
# qui bascule) quand anime vaut 1, sinon sur un bit qui ne change pas. Les
# autres lisent des adresses que l'automate simulé ne change pas.
composants_petits() {
  local moteur='"adresse_mw": 30'
  [ "$1" = 1 ] && moteur='"adresse_mw": 0'
  cat <<JSON
      {"nom": "Voyant", "type_adresse": "BitM", "adresse_mw": 31, "pos_x": 150.0, "pos_y": 120.0,
       "type_widget": {"VoyantTor": {"alarme": false}}},
      {"nom": "Niveau", "adresse_mw": 40, "pos_x": 400.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "%", "decimales": 0}}},
      {"nom": "Température", "adresse_mw": 42, "pos_x": 650.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "°C", "gain": 0.1, "decimales": 1, "alarme_haute": 90.0}}},
      {"nom": "Consigne vitesse", "adresse_mw": 44, "pos_x": 150.0, "pos_y": 450.0,
       "type_widget": {"Consigne": {"unite": "tr/min", "min": 0.0, "max": 3000.0}}},
      {"nom": "Moteur", "type_adresse": "BitM", $moteur, "pos_x": 400.0, "pos_y": 450.0,
       "type_widget": {"SymboleAnime": {"forme": "Moteur"}}},
      {"nom": "Marche pompe", "type_adresse": "BitM", "adresse_mw": 32, "pos_x": 650.0, "pos_y": 450.0,
       "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Bistable"}}}
JSON
}

# 300 composants des cinq sortes répartis sur la toile ; les 60 symboles sur
# %M0 quand anime vaut 1.
composants_300() {
  local formes=(Moteur Pompe Ventilateur Verin Vanne Convoyeur) i x y sep=""
  for i in $(seq 0 299); do
    x=$((20 + (i * 37) % 960)); y=$((20 + (i * 53) % 960))
    printf '%s' "$sep"; sep=$',\n'
    case $((i % 5)) in
      0) printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"VoyantTor": {"alarme": false}}}' "$i" $((100 + i)) "$x" "$y" ;;
      1) printf '      {"nom": "Composant %d", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"CadreTexte": {"unite": "°C", "alarme_haute": 100.0}}}' "$i" $((100 + i)) "$x" "$y" ;;
      2) printf '      {"nom": "Composant %d", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"Consigne": {"unite": "%%"}}}' "$i" $((100 + i)) "$x" "$y" ;;
      3) local adresse=$((100 + i)); [ "$1" = 1 ] && adresse=0
         printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"SymboleAnime": {"forme": "%s"}}}' "$i" "$adresse" "$x" "$y" "${formes[$(((i / 5) % 6))]}" ;;
      *) printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Bistable"}}}' "$i" $((100 + i)) "$x" "$y" ;;
    esac
  done
  printf '\n'
}

# mesurer <libellé> <objectif en % d'un cœur> <port> <fonction des composants> <anime>
mesurer() {
  local libelle="$1" objectif="$2" port="$3" composants="$4" anime="$5"
  local cas="$travail/cas-$RANDOM"
  mkdir -p "$cas/appdata/Sirvane Modbus M221"
  ecrire_projet "$cas/projet.qzt" "$port" "$("$composants" "$anime")"
  printf '%s' "$cas/projet.qzt" > "$cas/appdata/Sirvane Modbus M221/dernier_projet.txt"

  SIRVANE_COMPTE_IMAGES="$cas/images" APPDATA="$cas/appdata" "$programme" >"$cas/programme.out" 2>"$cas/programme.err" &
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
    sed 's/^/  programme> /' "$cas/programme.err" >&2
    arreter "$programme_pid"; programme_pid=""
    return 1
  fi
  sleep 3
  local avant apres rendu_avant rendu_apres images_avant images_apres
  images_avant="$(cat "$cas/images" 2>/dev/null || echo 0)"
  avant="$(temps_processeur "$programme_pid")"
  rendu_avant="$(temps_rendu "$programme_pid")"
  sleep "$duree"
  apres="$(temps_processeur "$programme_pid")"
  rendu_apres="$(temps_rendu "$programme_pid")"
  images_apres="$(cat "$cas/images" 2>/dev/null || echo 0)"
  # Le compte n'est écrit qu'à la seconde : à une seconde près.
  local images=$((images_apres - images_avant))
  awk -v a="$avant" -v b="$apres" -v ra="$rendu_avant" -v rb="$rendu_apres" -v t="$tics" -v d="$duree" \
      -v l="$libelle" -v o="$objectif" -v n="$images" 'BEGIN {
    pc = 100 * (b - a) / t / d
    ips = n / d
    par_image = n > 0 ? 1000 * (b - a) / t / n : 0
    printf "%s : %.2f %% d'"'"'un cœur (dont llvmpipe %.2f %%) — objectif au plus %d %% (rapport %.2f) %s ; %.1f images/s (au plus 60), %.2f ms de processeur par image affichée\n",
      l, pc, 100 * (rb - ra) / t / d, o, pc / o, pc <= o ? "atteint" : "MANQUÉ", ips, par_image
  }'

  if [ -x "$fermer" ]; then
    "$fermer" "$fenetre" >/dev/null 2>&1
    for _ in $(seq 1 100); do kill -0 "$programme_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  arreter "$programme_pid"
  programme_pid=""
}

[ -x "$automate" ] || { echo "Automate simulé introuvable : $automate" >&2; exit 1; }
coproc AUTOMATE { exec "$automate" --port 0; }
automate_pid="$AUTOMATE_PID"
port=""
if ! read -r -t 10 port <&"${AUTOMATE[0]}" || ! [[ "$port" =~ ^[0-9]+$ ]]; then
  echo "L'automate simulé n'a pas démarré" >&2; exit 1
fi
echo "Charge de la machine : $(uptime)"
mesurer "Au repos, 6 composants, rien ne bouge" 3 "$port" composants_petits 0
mesurer "Un symbole animé en marche" 25 "$port" composants_petits 1
mesurer "Au repos, 300 composants" 3 "$port" composants_300 0
mesurer "300 composants, 60 symboles animés en marche" 25 "$port" composants_300 1
exit 0
