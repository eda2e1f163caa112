#!/usr/bin/env bash
# Récupère les sources de Dear ImGui 1.90.1 (paquet source Debian « imgui »,
# suite trixie) dans un dossier cache hors de l'arbre des sources, sans toucher
# à la configuration apt de la machine. Sans danger à relancer : rien n'est
# téléchargé quand l'archive est déjà là avec la bonne empreinte.
#
# Affiche sur la sortie standard le chemin de l'archive obtenue.
# Dossier cache : $SIRVANE_CACHE_IMGUI, sinon $XDG_CACHE_HOME/sirvane-modbus/imgui,
# sinon $HOME/.cache/sirvane-modbus/imgui.
set -euo pipefail

VERSION_PAQUET="1.90.1+ds-1"
ARCHIVE="imgui_1.90.1+ds.orig.tar.xz"
EMPREINTE="ecce377df0f90b292f15dcbd83d438bddc162b2388c881132bde18c787572a1c"

base_cache="${XDG_CACHE_HOME:-${HOME:?HOME non défini}/.cache}"
cache="${SIRVANE_CACHE_IMGUI:-$base_cache/sirvane-modbus/imgui}"
mkdir -p "$cache"

empreinte_correcte() {
  [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$EMPREINTE" ]
}

if empreinte_correcte "$cache/$ARCHIVE"; then
  echo "$cache/$ARCHIVE"
  exit 0
fi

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

uris="$(trouver_uris | head -n 1)"
if [ -z "$uris" ]; then
  echo "Aucun dépôt Debian trouvé dans /etc/apt : impossible de récupérer ImGui." >&2
  exit 1
fi

cle="/usr/share/keyrings/debian-archive-keyring.gpg"
mkdir -p "$cache/parts" "$cache/lists/partial" "$cache/apt/archives/partial"
{
  echo "Types: deb-src"
  echo "URIs: $uris"
  echo "Suites: trixie"
  echo "Components: main"
  if [ -f "$cle" ]; then echo "Signed-By: $cle"; fi
} > "$cache/parts/imgui-trixie.sources"

options=(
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
(cd "$cache" && apt-get "${options[@]}" -qq source --download-only "imgui=$VERSION_PAQUET" >&2)

if ! empreinte_correcte "$cache/$ARCHIVE"; then
  echo "L'archive $cache/$ARCHIVE est absente ou n'a pas l'empreinte SHA-256 attendue." >&2
  exit 1
fi
echo "$cache/$ARCHIVE"
