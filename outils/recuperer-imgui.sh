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

# shellcheck source=outils/sources-debian.sh
source "$(dirname "${BASH_SOURCE[0]}")/sources-debian.sh"
recuperer_source_debian "$cache" trixie "imgui=$VERSION_PAQUET"

if ! empreinte_correcte "$cache/$ARCHIVE"; then
  echo "L'archive $cache/$ARCHIVE est absente ou n'a pas l'empreinte SHA-256 attendue." >&2
  exit 1
fi
echo "$cache/$ARCHIVE"
