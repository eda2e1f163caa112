#!/usr/bin/env bash
# Endurance mémoire du vrai programme (construction Release, sans
# sanitizers) : sous un serveur X virtuel (rendu logiciel de Mesa), contre
# l'automate simulé, un projet de 500 composants, les fenêtres des courbes
# (toutes les valeurs tracées) et de l'inspecteur Modbus (qui défile) ouvertes.
# Toutes les 60 s (SIRVANE_PAS_ENDURANCE pour un autre pas), une ligne de
# relevé dans <sortie>/releves.tsv :
#   secondes, RSS, tas principal ([heap]), projections anonymes (hors tas et
#   piles), nombre de fils, RSS des cinq plus grosses projections anonymes ;
# et toutes les 10 relèves, une copie de /proc/PID/smaps (projections
# anonymes seulement, par taille) et de la liste des fils dans <sortie>.
# À la fin : la pente du RSS et des projections anonymes après l'horizon de
# 900 s (moindres carrés), à côté de l'objectif de 0,02 Mio/min.
#   mesurer-endurance.sh <dossier de construction> <durée en min> <sortie>
# Variable : SIRVANE_COMPOSANTS (500 par défaut).
# Ce n'est pas un essai : le script rend 0 dès que la mesure est faite, quel
# que soit le chiffre.
set -uo pipefail

construction="$(cd "${1:?usage : mesurer-endurance.sh <construction> <durée en min> <sortie>}" && pwd)"
duree_min="${2:?durée en minutes}"
sortie="${3:?dossier de sortie}"
[[ "$duree_min" =~ ^[0-9]+$ ]] && [ "$duree_min" -ge 1 ] || { echo "Durée invalide : $duree_min" >&2; exit 2; }
pas="${SIRVANE_PAS_ENDURANCE:-60}"
composants="${SIRVANE_COMPOSANTS:-500}"
programme="$construction/sirvane-modbus"
automate="$construction/tests/automate-simule"
fermer="$construction/tests/fermer-fenetre"
for f in "$programme" "$automate"; do
  [ -x "$f" ] || { echo "Programme introuvable : $f (construisez d'abord)" >&2; exit 1; }
done
for outil in Xvfb xprop xdotool; do
  command -v "$outil" >/dev/null 2>&1 || { echo "Outil absent : $outil" >&2; exit 1; }
done
mkdir -p "$sortie"
sortie="$(cd "$sortie" && pwd)"

# demarrer_xvfb, attendre_fenetre, arreter et le titre de la fenêtre,
# partagés avec les essais sous Xvfb ; le nettoyage est celui de ce script
# (défini plus bas, il remplace celui des essais).
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/fumee/commun.sh"
automate_pid=""
nettoyer() {
  arreter "$programme_pid"
  arreter "$automate_pid"
  arreter "$xvfb_pid"
}
trap nettoyer EXIT

# Un serveur X virtuel sur un numéro libre (celui des essais sous Xvfb).
demarrer_xvfb 1600x1000

coproc AUTOMATE { exec "$automate" --port 0; }
automate_pid="$AUTOMATE_PID"
port=""
if ! read -r -t 10 port <&"${AUTOMATE[0]}" || ! [[ "$port" =~ ^[0-9]+$ ]]; then
  echo "L'automate simulé n'a pas démarré" >&2; exit 1
fi

# Le projet : des composants des cinq sortes sur la toile ; un sur deux lit
# une valeur que l'automate simulé fait bouger (%M0, %MW0 à %MW2), pour que
# les courbes, les symboles et l'inspecteur changent sans cesse. Aucune
# alarme par défaut ; avec SIRVANE_ALARMES=1, les voyants et les cadres en
# lèvent, que personne n'acquitte : chaque retour d'une alarme ajoute une
# entrée au journal, jusqu'à sa limite de 5000 entrées.
alarme_voyant=false; alarme_cadre=""
if [ "${SIRVANE_ALARMES:-0}" = 1 ]; then alarme_voyant=true; alarme_cadre=', "alarme_haute": 50.0'; fi
ecrire_composants() {
  local formes=(Moteur Pompe Ventilateur Verin Vanne Convoyeur) i x y a sep=""
  for i in $(seq 0 $((composants - 1))); do
    x=$((20 + (i * 37) % 1400)); y=$((20 + (i * 53) % 900))
    printf '%s' "$sep"; sep=$',\n'
    a=$((100 + i)); [ $((i % 2)) = 0 ] && a=$(((i / 2) % 3))
    case $((i % 5)) in
      0) printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"VoyantTor": {"alarme": %s}}}' "$i" $(( a < 100 ? 0 : a )) "$x" "$y" "$alarme_voyant" ;;
      1) printf '      {"nom": "Composant %d", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"CadreTexte": {"unite": "°C"%s}}}' "$i" "$a" "$x" "$y" "$alarme_cadre" ;;
      2) printf '      {"nom": "Composant %d", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"Consigne": {"unite": "%%"}}}' "$i" "$a" "$x" "$y" ;;
      3) printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"SymboleAnime": {"forme": "%s"}}}' "$i" $(( a < 100 ? 0 : a )) "$x" "$y" "${formes[$(((i / 5) % 6))]}" ;;
      *) printf '      {"nom": "Composant %d", "type_adresse": "BitM", "adresse_mw": %d, "pos_x": %d.0, "pos_y": %d.0, "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Bistable"}}}' "$i" "$a" "$x" "$y" ;;
    esac
  done
  printf '\n'
}
appdata="$sortie/appdata"
mkdir -p "$appdata/Sirvane Modbus M221"
cat > "$sortie/endurance.qzt" <<JSON
[
  {
    "nom": "Endurance",
    "ip": "127.0.0.1",
    "port": $port,
    "unit_id": 255,
    "mots_poids_fort_en_premier": false,
    "image_fond": "m221.png",
    "widgets": [
$(ecrire_composants)
    ]
  }
]
JSON
printf '%s' "$sortie/endurance.qzt" > "$appdata/Sirvane Modbus M221/dernier_projet.txt"

APPDATA="$appdata" "$programme" >"$sortie/programme.out" 2>"$sortie/programme.err" &
programme_pid=$!
attendre_fenetre
sleep 3

# Les deux bascules de la barre de menus, « 📈 Courbes » et « 🔍 Inspecteur
# Modbus », cliquées à leur place en points dans la fenêtre (échelle 1, polices
# embarquées) ; SIRVANE_BASCULES (« x_courbes,x_inspecteur,y ») pour une autre
# place. La capture ecran-debut.png montre si les deux fenêtres sont ouvertes.
IFS=, read -r x_courbes x_inspecteur y_barre <<<"${SIRVANE_BASCULES:-260,370,10}"
xdotool windowactivate --sync "$fenetre" >/dev/null 2>&1 || true
for x in "$x_courbes" "$x_inspecteur"; do
  xdotool mousemove --window "$fenetre" "$x" "$y_barre" click 1
  sleep 1
done
# La souris quitte la barre pour ne pas tenir une bulle d'aide ouverte.
xdotool mousemove --window "$fenetre" 800 990
command -v import >/dev/null 2>&1 && import -window root "$sortie/ecran-debut.png" 2>/dev/null

mio_kio() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }
# Les projections anonymes : ni fichier, ni [heap], ni [stack].
anonymes() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, b, "-"); debut = b[1]; perms = $2
      anon = (NF < 6); tas = ($6 == "[heap]"); next
    }
    /^Size:/ { taille = $2; next }
    /^Rss:/ {
      if (tas) heap += $2
      else if (anon) { total += $2; printf "%d %s %s %d\n", $2, debut, perms, taille > "/dev/stderr" }
    }
    END { printf "%d %d\n", heap, total }
  ' "/proc/$1/smaps" 2>"$sortie/.anonymes"
}
printf 'secondes\trss_mio\ttas_principal_mio\tanonymes_mio\tfils\tplus_grosses_anonymes_mio\n' > "$sortie/releves.tsv"
debut="$(date +%s)"
fin=$((debut + duree_min * 60))
releve=0
while kill -0 "$programme_pid" 2>/dev/null; do
  maintenant="$(date +%s)"
  t=$((maintenant - debut))
  rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$programme_pid/status" 2>/dev/null)"
  [ -n "$rss" ] || break
  read -r heap anon < <(anonymes "$programme_pid")
  fils="$(ls "/proc/$programme_pid/task" | wc -l)"
  grosses="$(sort -rn "$sortie/.anonymes" | head -n 5 | awk '{ printf "%s%.1f", sep, $1 / 1024; sep = "," }')"
  printf '%d\t%s\t%s\t%s\t%d\t%s\n' "$t" "$(mio_kio "$rss")" "$(mio_kio "$heap")" "$(mio_kio "$anon")" "$fils" "$grosses" \
    >> "$sortie/releves.tsv"
  if [ $((releve % 10)) = 0 ]; then
    sort -rn "$sortie/.anonymes" > "$sortie/anonymes-$t.txt"
    for f in /proc/"$programme_pid"/task/*; do
      printf '%s %s\n' "${f##*/}" "$(cat "$f/comm" 2>/dev/null)"
    done > "$sortie/fils-$t.txt"
  fi
  releve=$((releve + 1))
  [ "$maintenant" -ge "$fin" ] && break
  sleep "$pas"
done
kill -0 "$programme_pid" 2>/dev/null || echo "Le programme s'est arrêté avant la fin" >&2
command -v import >/dev/null 2>&1 && import -window root "$sortie/ecran-fin.png" 2>/dev/null

# Pentes après l'horizon de 900 s (moindres carrés), en Mio par minute.
awk -F'\t' 'NR > 1 && $1 >= 900 {
    n++; x = $1 / 60; sx += x; sxx += x * x
    sr += $2; sxr += x * $2; sa += $4; sxa += x * $4; sh += $3; sxh += x * $3
    st += $3 + $4; sxt += x * ($3 + $4)
    if (n == 1) { r0 = $2; t0 = $1 } r1 = $2; t1 = $1
  }
  END {
    if (n < 3) { print "Trop peu de relevés après 900 s pour une pente"; exit }
    d = n * sxx - sx * sx
    pr = (n * sxr - sx * sr) / d; pa = (n * sxa - sx * sa) / d; ph = (n * sxh - sx * sh) / d
    pt = (n * sxt - sx * st) / d
    printf "Après 900 s (%d relevés, %d à %d s) : RSS %.1f → %.1f Mio\n", n, t0, t1, r0, r1
    printf "Pente du RSS : %.4f Mio/min — objectif au plus 0,02 (rapport %.2f) %s\n", pr, pr / 0.02, pr <= 0.02 ? "atteint" : "MANQUÉ"
    printf "Pente des projections anonymes : %.4f Mio/min ; du tas principal : %.4f Mio/min\n", pa, ph
    # Le RSS compte aussi les pages des fichiers projetés (bibliothèques,
    # polices), que le système reprend et rend selon la charge de la machine :
    # la mémoire anonyme (tas principal et projections anonymes) est la
    # mesure propre au programme.
    printf "Pente de la mémoire anonyme (tas principal + projections) : %.4f Mio/min — objectif au plus 0,02 (rapport %.2f) %s\n", pt, pt / 0.02, pt <= 0.02 ? "atteint" : "MANQUÉ"
  }' "$sortie/releves.tsv" | tee "$sortie/bilan.txt"

if [ -x "$fermer" ]; then
  "$fermer" "$fenetre" >/dev/null 2>&1
  for _ in $(seq 1 100); do kill -0 "$programme_pid" 2>/dev/null || break; sleep 0.1; done
fi
exit 0
