#!/usr/bin/env bash
# Fonctions partagées (à charger avec « source ») : récupérer un paquet source
# Debian dans un dossier cache, par une entrée deb-src privée, sans toucher à
# la configuration apt de la machine. apt vérifie chaque fichier récupéré
# contre les empreintes de l'index signé de la suite.

# L'adresse du dépôt Debian est recopiée de la configuration de la machine :
# aucune adresse n'est écrite dans le dépôt du projet.
trouver_uris() {
  local f
  # Format deb822 (*.sources) : premier paragraphe « deb » qui n'est pas le
  # dépôt de sécurité.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[Tt]ypes:/)  { types = $i;  sub(/^[^:]*:[ \t]*/, "", types) }
          if ($i ~ /^URIs:/)      { uris = $i;   sub(/^[^:]*:[ \t]*/, "", uris) }
          if ($i ~ /^[Ss]uites:/) { suites = $i; sub(/^[^:]*:[ \t]*/, "", suites) }
        }
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && uris != "" && suites !~ /security/ && uris !~ /security/) {
          print uris; exit
        }
      }' "$f"
  done
  # Format d'une ligne (sources.list).
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && $0 !~ /security/ {
           for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit }
         }' "$f"
  done
}

# recuperer_source_debian <cache> <suite> <paquet=version>...
# Télécharge (sans déballer) les fichiers des paquets source dans <cache>.
recuperer_source_debian() {
  local cache="$1" suite="$2"
  shift 2
  local uris
  uris="$(trouver_uris | head -n 1)"
  if [ -z "$uris" ]; then
    echo "Aucun dépôt Debian trouvé dans /etc/apt : impossible de récupérer $*." >&2
    return 1
  fi

  local cle="/usr/share/keyrings/debian-archive-keyring.gpg"
  mkdir -p "$cache/parts" "$cache/lists/partial" "$cache/apt/archives/partial"
  {
    echo "Types: deb-src"
    echo "URIs: $uris"
    echo "Suites: $suite"
    echo "Components: main"
    if [ -f "$cle" ]; then echo "Signed-By: $cle"; fi
  } > "$cache/parts/sources-$suite.sources"

  local options=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$cache/parts"
    -o "Dir::State::Lists=$cache/lists"
    -o "Dir::Cache=$cache/apt"
  )
  # En root, apt voudrait télécharger sous l'utilisateur _apt, qui ne peut pas
  # écrire dans un cache de l'utilisateur : on le dit d'emblée.
  if [ "$(id -u)" -eq 0 ]; then
    options+=(-o "APT::Sandbox::User=root")
  fi

  apt-get "${options[@]}" -qq update >&2
  (cd "$cache" && apt-get "${options[@]}" -qq source --download-only "$@" >&2)
}
