#!/usr/bin/env bash
# Fetches the interface's symbol set (SVG icons in regular, bold and filled weights; MIT licence) through npm into
# DEST/phosphor, once. The build compiles the symbols it uses into the program's resources.
# Usage: fetch-symbols.sh DEST
set -euo pipefail
dest="$1"
version=2.1.1
sha512=bf8011beb8a9e2a042226384e6b98f53294e10ae228840fd6722a372fcee7b3a8c6a24404821ca71122ebefc4bfedc2f2e991f9c438308e269e5d3387998a5c5
[ -f "$dest/phosphor/.complete-$version" ] && exit 0

command -v npm >/dev/null || { echo "fetch-symbols: npm is missing (make deps installs it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@phosphor-icons/core@$version" >/dev/null)
tarball="$work/phosphor-icons-core-$version.tgz"
echo "$sha512  $tarball" | sha512sum --check --quiet
rm -rf "$dest/phosphor"
mkdir -p "$dest/phosphor"
tar -xzf "$tarball" -C "$dest/phosphor" package/LICENSE package/assets/bold package/assets/fill
touch "$dest/phosphor/.complete-$version"
