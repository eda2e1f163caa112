# Outils communs aux essais sous Xvfb (à charger par « source »).
# Demandent : $sortie (dossier de sortie), et définissent echec, arreter,
# suppressions_lsan, verifier_outils, demarrer_xvfb, prechargement_pilote, attendre_fenetre, capturer_dessin,
# fermer_et_attendre.

titre="Sirvane Modbus - Tessaly - v1.1.0"
xvfb_pid=""
programme_pid=""

echec() {
  echo "ÉCHEC : $*" >&2
  [ -f "$sortie/programme.err" ] && sed 's/^/  programme> /' "$sortie/programme.err" >&2
  exit 1
}

# Arrête un de nos processus par son numéro : poliment, puis net au bout de 10 s.
arreter() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

nettoyer() {
  [ -n "$programme_pid" ] && kill "$programme_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap nettoyer EXIT

# Le fichier de suppressions de LeakSanitizer $1, s'il est donné, ajouté aux
# options des programmes lancés ensuite.
suppressions_lsan() {
  [ -n "$1" ] || return 0
  export LSAN_OPTIONS="suppressions=$1${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# Sort avec 77 (essai sauté) quand un outil X manque.
verifier_outils() {
  local outil
  for outil in Xvfb xdotool xprop import convert compare identify; do
    if ! command -v "$outil" >/dev/null 2>&1; then
      echo "outil absent : $outil (essai sauté)"
      exit 77
    fi
  done
}

# Un serveur X virtuel sur un numéro libre, écran de $1 (1280x800 par
# défaut) ; exporte DISPLAY. Il ne se réinitialise pas quand son dernier
# client part : les ressources posées par un essai (Xft.dpi) restent.
demarrer_xvfb() {
  local numero="" ecran="${1:-1280x800}" fichier
  # Xvfb choisit lui-même un numéro d'écran libre (-displayfd) et l'écrit une
  # fois prêt : deux essais lancés ensemble ne peuvent pas prendre le même.
  # Le fichier du numéro est propre à cet appel (plusieurs essais partagent
  # un même dossier de sortie).
  fichier="$(mktemp "${TMPDIR:-/tmp}/sirvane-xvfb.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 "${ecran}x24" -nolisten tcp -noreset \
    3>"$fichier" >"$sortie/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Prêt quand il a écrit son numéro et qu'il répond (au plus 10 s).
  for _ in $(seq 1 100); do
    numero="$(tr -dc '0-9' <"$fichier" 2>/dev/null || true)"
    if [ -n "$numero" ] && DISPLAY=":$numero" xprop -root >/dev/null 2>&1; then break; fi
    numero=""
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$fichier"
  [ -n "$numero" ] || echec "impossible de démarrer Xvfb"
  export DISPLAY=":$numero"
}

# Le pilote OpenGL logiciel de Mesa (swrast_dri.so) est déchargé à la
# fermeture de l'écran X, avant le bilan de LeakSanitizer : ses allocations
# encore tenues apparaîtraient alors comme des fuites d'un « module inconnu »,
# impossibles à écarter par nom. Chargé d'avance, il reste en mémoire jusqu'à
# la fin et ses allocations restent atteignables ; nos propres fuites, elles,
# sont toujours signalées. Exporte LD_PRELOAD et ASAN_OPTIONS pour la suite.
prechargement_pilote() {
  local pilote
  for pilote in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
    if [ -f "$pilote" ]; then
      export LD_PRELOAD="$pilote${LD_PRELOAD:+:$LD_PRELOAD}"
      export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
      return
    fi
  done
}

# Attend la fenêtre du programme $programme_pid (au plus 60 s : la
# construction avec AddressSanitizer démarre lentement) ; définit $fenetre.
attendre_fenetre() {
  fenetre=""
  for _ in $(seq 1 600); do
    fenetre="$(xdotool search --name "^${titre}\$" 2>/dev/null | head -n 1)"
    [ -n "$fenetre" ] && break
    kill -0 "$programme_pid" 2>/dev/null || echec "le programme s'est arrêté avant d'ouvrir sa fenêtre"
    sleep 0.1
  done
  [ -n "$fenetre" ] || echec "pas de fenêtre « $titre » après 60 s"
}

# La couleur d'un pixel de la capture $1 en x $2, y $3 (#RRVVBB).
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1
}

# Capture l'écran dans $1, reprise jusqu'à ce que la première image soit
# dessinée (au plus 30 s) : le centre de la fenêtre n'est plus le noir de
# l'écran X vide.
capturer_dessin() {
  local p=""
  for _ in $(seq 1 60); do
    import -window root "$1" 2>/dev/null || echec "capture d'écran impossible"
    p="$(pixel "$1" 575 310)"
    [ -n "$p" ] && [ "$p" != "#000000" ] && return 0
    sleep 0.5
  done
  echec "la fenêtre n'a rien dessiné (pixel central ${p:-illisible})"
}

# Ferme la fenêtre comme la case de la barre de titre et attend la fin du
# programme (au plus 30 s) ; rend son code de sortie dans $code.
fermer_et_attendre() {
  "$fermer" "$fenetre" || echec "impossible d'envoyer la fermeture"
  for _ in $(seq 1 300); do
    kill -0 "$programme_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$programme_pid" 2>/dev/null; then
    echec "le programme ne s'est pas arrêté 30 s après la fermeture"
  fi
  wait "$programme_pid"
  code=$?
  programme_pid=""
}

# attendre_en_ligne <capture> <zone> : capture la fenêtre jusqu'à ce que la
# zone de la barre d'état (« LxH+X+Y ») passe au vert, « ✔ Connecté à … »,
# au plus 60 s ; échoue sinon. La dernière capture reste dans <capture>.
attendre_en_ligne() {
  local capture="$1" zone="$2"
  for _ in $(seq 1 120); do
    capturer_dessin "$capture"
    if convert "$capture" -crop "$zone" -depth 8 txt:- \
        | grep -o '^[0-9]*,[0-9]*: ([0-9]*,[0-9]*,[0-9]*' | sed 's/.*(//' \
        | awk -F, '$2 > 150 && $1 < 130 && $3 < 130 { trouve = 1 } END { exit trouve ? 0 : 1 }'; then
      return 0
    fi
    sleep 0.5
  done
  echec "la barre d'état n'est jamais passée en ligne (capture : $capture)"
}
