#!/usr/bin/env bash
# Construit et lance le programme. Tant que la fenêtre n'existe pas, construit
# le cœur et lance ses tests.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec bash "$racine/outils/tester.sh"
