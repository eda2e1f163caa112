#!/usr/bin/env bash
# Construit le programme Windows (MinGW-w64, statique) et ses programmes de
# tests dans build-windows/, puis l'archive portable (.zip) et l'installateur
# (NSIS, …-setup.exe).
#
# Les bibliothèques dont Debian n'a pas de version MinGW (GLFW, FreeType,
# {fmt}, utf8proc, GoogleTest, libmodbus) sont construites une seule fois à
# partir des paquets source de Debian 12 (suite bookworm), vérifiés par leurs
# propres empreintes, dans un préfixe du cache de l'utilisateur :
#   $XDG_CACHE_HOME/sirvane-modbus/windows (sinon ~/.cache/sirvane-modbus/windows).
#
# « --dependances » : construit seulement les bibliothèques.
# Réglages : SIRVANE_TACHES (compilations simultanées, nproc par défaut),
#            SIRVANE_BUILD_WINDOWS (dossier de construction).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
taches="${SIRVANE_TACHES:-$(nproc)}"
construction="${SIRVANE_BUILD_WINDOWS:-$racine/build-windows}"
cible=x86_64-w64-mingw32

bash "$racine/outils/installer-dependances.sh" windows
bash "$racine/outils/recuperer-imgui.sh" >/dev/null

# --- Paquets source de Debian 12 ---------------------------------------------
# Paquet, version, empreinte SHA-256 du .dsc. Le .dsc porte à son tour les
# empreintes des archives, vérifiées par dpkg-source au déballage.
SOURCES=(
  "glfw3 3.3.8-1 0c7f9ba054acec7ba83d2de944ef3836dfcf7ddec1bcde69371d0cd886f77d57"
  "freetype 2.12.1+dfsg-5+deb12u4 eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389"
  "fmtlib 9.1.0+ds1-2 1c8982464f1281f5b7d42ca24e058d80d71db7c381b278cc22cbdb40c534f0c5"
  "utf8proc 2.8.0-1 6ce2b0ab12fe7d0c3fd0a40d4eb886ae82bf6ea356e4db1a0a9f76582947625c"
  "googletest 1.12.1-0.2 cc90251040c145be18d5090787d9ec79e48217c6cef3ae78eb20f0e31551404c"
  "libmodbus 3.1.6-2.1 3b6784f583efbdbf3f1ef375cbf418247509a3a060166d6521726662db001b4b"
)

base_cache="${XDG_CACHE_HOME:-${HOME:?HOME non défini}/.cache}/sirvane-modbus/windows"
# Le nom du préfixe suit les versions : changer une version reconstruit tout.
signature="$(printf '%s\n' "${SOURCES[@]}" "$(x86_64-w64-mingw32-g++-posix --version | head -n 1)" | sha256sum | cut -c1-12)"
prefixe="$base_cache/prefixe-$signature"
depots="$base_cache/sources"
travail="$base_cache/travail-$signature"

dsc_de() { # paquet version -> nom du .dsc (sans l'époque)
  echo "$1_${2#*:}.dsc"
}

empreinte_dsc_correcte() { # paquet version empreinte
  local f="$depots/$(dsc_de "$1" "$2")"
  [ -f "$f" ] && [ "$(sha256sum "$f" | cut -d' ' -f1)" = "$3" ]
}

recuperer_sources() {
  local manquants=() ligne paquet version empreinte
  for ligne in "${SOURCES[@]}"; do
    read -r paquet version empreinte <<<"$ligne"
    empreinte_dsc_correcte "$paquet" "$version" "$empreinte" || manquants+=("$paquet=$version")
  done
  if [ "${#manquants[@]}" -gt 0 ]; then
    # shellcheck source=outils/sources-debian.sh
    source "$racine/outils/sources-debian.sh"
    mkdir -p "$depots"
    recuperer_source_debian "$depots" bookworm "${manquants[@]}"
  fi
  for ligne in "${SOURCES[@]}"; do
    read -r paquet version empreinte <<<"$ligne"
    if ! empreinte_dsc_correcte "$paquet" "$version" "$empreinte"; then
      echo "Le paquet source $paquet $version n'a pas l'empreinte attendue." >&2
      exit 1
    fi
  done
}

deballer() { # paquet version -> dossier déballé (patchs Debian appliqués)
  local dossier="$travail/src-$1"
  rm -rf "$dossier"
  # dpkg-source vérifie chaque archive contre les empreintes du .dsc (la
  # signature du .dsc, elle, est déjà couverte par son empreinte ci-dessus).
  if ! dpkg-source --no-copy -x "$depots/$(dsc_de "$1" "$2")" "$dossier" >"$travail/$1.journal" 2>&1; then
    cat "$travail/$1.journal" >&2
    echo "Déballage de $1 impossible." >&2
    return 1
  fi
  echo "$dossier"
}

version_de() {
  local ligne paquet version empreinte
  for ligne in "${SOURCES[@]}"; do
    read -r paquet version empreinte <<<"$ligne"
    if [ "$paquet" = "$1" ]; then echo "$version"; return; fi
  done
}

cmake_croise() { # nom dossier-source options...
  local nom="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$travail/build-$nom" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64.cmake" \
    -DSIRVANE_PREFIXE_WINDOWS="$prefixe" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixe" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$travail/build-$nom" -j "$taches" >/dev/null
  cmake --install "$travail/build-$nom" >/dev/null
}

construire_dependances() {
  if [ -f "$prefixe/.construit" ]; then
    return
  fi
  echo "Construction des bibliothèques Windows dans $prefixe"
  recuperer_sources
  rm -rf "$prefixe" "$travail"
  mkdir -p "$prefixe/include" "$prefixe/lib/pkgconfig" "$travail"

  local sources_paquet
  sources_paquet="$(deballer glfw3 "$(version_de glfw3)")"
  cmake_croise glfw "$sources_paquet" \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
  # FreeType sans zlib, bzip2, PNG, HarfBuzz ni Brotli : les polices
  # embarquées sont des TrueType simples.
  sources_paquet="$(deballer freetype "$(version_de freetype)")"
  cmake_croise freetype "$sources_paquet" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  sources_paquet="$(deballer fmtlib "$(version_de fmtlib)")"
  cmake_croise fmt "$sources_paquet" \
    -DFMT_DOC=OFF -DFMT_TEST=OFF
  sources_paquet="$(deballer utf8proc "$(version_de utf8proc)")"
  cmake_croise utf8proc "$sources_paquet" \
    -DUTF8PROC_ENABLE_TESTING=OFF
  # L'installation CMake d'utf8proc ne donne pas de .pc ; la bibliothèque
  # statique demande UTF8PROC_STATIC (sinon l'en-tête déclare dllimport).
  cat > "$prefixe/lib/pkgconfig/libutf8proc.pc" <<PC
prefix=$prefixe
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libutf8proc
Description: UTF8 processing
Version: 2.8.0
Libs: -L\${libdir} -lutf8proc
Cflags: -I\${includedir} -DUTF8PROC_STATIC
PC
  sources_paquet="$(deballer googletest "$(version_de googletest)")"
  cmake_croise googletest "$sources_paquet" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

  # libmodbus : pas de « configure » dans les sources, autotools d'abord.
  local modbus
  modbus="$(deballer libmodbus "$(version_de libmodbus)")"
  (
    cd "$modbus"
    autoreconf -fi >/dev/null 2>&1
    ./configure --host="$cible" --prefix="$prefixe" --enable-static --disable-shared \
      --without-documentation --disable-tests \
      CC="$cible-gcc-posix" >/dev/null 2>&1
    make -C src -j "$taches" >/dev/null
    make -C src install >/dev/null
    make install-pkgconfigDATA >/dev/null
  )

  # En-têtes seuls, pris des paquets -dev de Linux (identiques pour les deux systèmes).
  cp -r /usr/include/rapidjson /usr/include/asio /usr/include/asio.hpp "$prefixe/include/"
  mkdir -p "$prefixe/include/stb"
  cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$prefixe/include/stb/" 2>/dev/null \
    || cp /usr/include/stb/stb_image.h "$prefixe/include/stb/"

  rm -rf "$travail"
  touch "$prefixe/.construit"
}

debut=$(date +%s)
construire_dependances
echo "Bibliothèques Windows : $(( $(date +%s) - debut )) s"
if [ "${1:-}" = "--dependances" ]; then
  exit 0
fi

# --- Le programme et les programmes de tests ---------------------------------
cmake -S "$racine" -B "$construction" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64.cmake" \
  -DSIRVANE_PREFIXE_WINDOWS="$prefixe" \
  -DCMAKE_BUILD_TYPE=Release -DSIRVANE_BENCH=OFF \
  ${SIRVANE_LANCEUR_COMPILATION:+-DCMAKE_CXX_COMPILER_LAUNCHER="$SIRVANE_LANCEUR_COMPILATION" -DCMAKE_C_COMPILER_LAUNCHER="$SIRVANE_LANCEUR_COMPILATION"}
cmake --build "$construction" -j "$taches"
echo "Programme et tests Windows : $(( $(date +%s) - debut )) s"

# --- Archive portable et installateur ----------------------------------------
version="$(sed -n 's/^project(sirvane_modbus VERSION \([0-9.]*\).*/\1/p' "$racine/CMakeLists.txt")"
paquet="$construction/paquet"
rm -rf "$paquet"
mkdir -p "$paquet/sirvane-modbus-$version"
"$cible-strip" -o "$paquet/sirvane-modbus-$version/sirvane-modbus.exe" "$construction/sirvane-modbus.exe"
# Pour le Bloc-notes : fins de ligne Windows, et la marque d'ordre des octets
# UTF-8 en tête, sans laquelle ses anciennes versions lisent le texte comme de
# l'ANSI (accents abîmés).
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' "$racine/outils/windows/LISEZMOI.txt"
} > "$paquet/sirvane-modbus-$version/LISEZMOI.txt"
rm -f "$construction/sirvane-modbus-$version-windows.zip"
(cd "$paquet" && zip -q -r "$construction/sirvane-modbus-$version-windows.zip" "sirvane-modbus-$version")

cp "$construction/sirvane-modbus.ico" "$paquet/sirvane-modbus.ico"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" \
  -DPROGRAMME="$paquet/sirvane-modbus-$version/sirvane-modbus.exe" \
  -DICONE="$paquet/sirvane-modbus.ico" \
  -DSORTIE="$construction/sirvane-modbus-$version-setup.exe" \
  "$racine/outils/windows/installateur.nsi"

echo "Archive : $construction/sirvane-modbus-$version-windows.zip ($(stat -c %s "$construction/sirvane-modbus-$version-windows.zip") octets)"
echo "Installateur : $construction/sirvane-modbus-$version-setup.exe ($(stat -c %s "$construction/sirvane-modbus-$version-setup.exe") octets)"
echo "Durée totale : $(( $(date +%s) - debut )) s"
