#!/usr/bin/env bash
# Démonstration : démarre l'automate simulé sur 127.0.0.1 (port libre),
# prépare un projet de démonstration et un dossier utilisateur dont le
# dernier projet est celui-là, puis lance le programme avec APPDATA pointant
# sur ce dossier. Fermer le programme arrête l'automate simulé.
#   lancer-demo.sh <dossier de construction>
# Le projet de démonstration est réécrit à chaque lancement (le port change) :
# pour garder un synoptique modifié, enregistrez-le ailleurs.
set -euo pipefail

construction="$(cd "$1" && pwd)"
outils="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Une construction Windows (build-windows) se lance sous Wine.
if [ -f "$construction/sirvane-modbus.exe" ]; then
  windows=oui
  programme="$construction/sirvane-modbus.exe"
  automate="$construction/tests/automate-simule.exe"
else
  windows=""
  programme="$construction/sirvane-modbus"
  automate="$construction/tests/automate-simule"
fi
for f in "$programme" "$automate"; do
  [ -f "$f" ] || { echo "Programme introuvable : $f (construisez d'abord)" >&2; exit 1; }
done

demo="$construction/demo"
appdata="$demo/appdata"
mkdir -p "$appdata/Sirvane Modbus M221"

# L'automate simulé lit son entrée standard : quand ce script se termine, le
# tube se ferme et l'automate s'arrête de lui-même.
if [ -n "$windows" ]; then
  coproc AUTOMATE { exec bash "$outils/wine-lancer.sh" "$automate" --port 0; }
else
  coproc AUTOMATE { exec "$automate" --port 0; }
fi
arreter_automate() {
  if [ -n "${AUTOMATE_PID:-}" ]; then
    kill "$AUTOMATE_PID" 2>/dev/null || true
    wait "$AUTOMATE_PID" 2>/dev/null || true
  fi
}
trap arreter_automate EXIT

port=""
# Sous Wine, le premier lancement prépare le préfixe : plus long.
if ! read -r -t 60 port <&"${AUTOMATE[0]}" || ! [[ "${port%$'\r'}" =~ ^[0-9]+$ ]]; then
  echo "L'automate simulé n'a pas démarré." >&2
  exit 1
fi
port="${port%$'\r'}"
echo "Automate simulé sur 127.0.0.1:$port"

projet="$demo/demonstration.qzt"
couleur() { printf '[%s, %s, %s]' "$1" "$2" "$3"; }
cat > "$projet" <<JSON
[
  {
    "nom": "Banc de démonstration",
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
      {"nom": "Niveau cuve", "adresse_mw": 1, "pos_x": 650.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "%", "alarme_haute": 90.0}}},
      {"nom": "Température", "adresse_mw": 2, "pos_x": 850.0, "pos_y": 120.0,
       "type_widget": {"CadreTexte": {"unite": "°C", "gain": 0.1, "decimales": 1}}},
      {"nom": "Consigne vitesse", "adresse_mw": 10, "pos_x": 150.0, "pos_y": 450.0,
       "type_widget": {"Consigne": {"unite": "tr/min", "min": 0.0, "max": 3000.0}}},
      {"nom": "Moteur", "type_adresse": "BitM", "adresse_mw": 0, "pos_x": 400.0, "pos_y": 450.0,
       "type_widget": {"SymboleAnime": {"forme": "Moteur"}}},
      {"nom": "Pompe", "type_adresse": "BitM", "adresse_mw": 21, "pos_x": 600.0, "pos_y": 450.0,
       "type_widget": {"SymboleAnime": {"forme": "Pompe"}}},
      {"nom": "Convoyeur", "type_adresse": "BitM", "adresse_mw": 0, "pos_x": 820.0, "pos_y": 450.0,
       "type_widget": {"SymboleAnime": {"forme": "Convoyeur", "rotation": 0}}},
      {"nom": "Départ cycle", "type_adresse": "BitM", "adresse_mw": 20, "pos_x": 300.0, "pos_y": 800.0,
       "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Monostable"}}},
      {"nom": "Marche pompe", "type_adresse": "BitM", "adresse_mw": 21, "pos_x": 550.0, "pos_y": 800.0,
       "type_widget": {"BoutonCapteur": {"aspect": "Bouton", "comportement": "Bistable",
                                          "couleur_actif": $(couleur 0 200 0)}}},
      {"nom": "Capteur présence", "type_adresse": "BitM", "adresse_mw": 22, "pos_x": 780.0, "pos_y": 800.0,
       "type_widget": {"BoutonCapteur": {"aspect": "Capteur", "comportement": "Bistable"}}}
    ]
  }
]
JSON
# Le programme ne prend aucun argument : il rouvre le dernier projet du
# dossier utilisateur désigné par APPDATA (sous Wine, fixé depuis Wine).
set +e
if [ -n "$windows" ]; then
  WINEDEBUG=-all WINEPREFIX="${SIRVANE_WINEPREFIX:-$construction/wine}" winepath -w "$projet" 2>/dev/null | tr -d '\r\n' \
    > "$appdata/Sirvane Modbus M221/dernier_projet.txt"
  SIRVANE_APPDATA="$appdata" bash "$outils/wine-lancer.sh" "$programme"
else
  printf '%s' "$projet" > "$appdata/Sirvane Modbus M221/dernier_projet.txt"
  APPDATA="$appdata" "$programme"
fi
code=$?
set -e
exit "$code"
