#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, or when an engine file includes Qt Widgets.
# Usage: check-includes.sh SOURCE_ROOT   (the folder holding src/ and tests/)
set -euo pipefail
root="$1"

# What each layer may include besides itself.
declare -A allowed=(
  [platform]=""
  [git]="platform"
  [projects]="git platform"
  [services]="projects git platform"
  [monitoring]="projects git platform"
  [design]="monitoring services projects git platform"
  [sheets]="design monitoring services projects git platform"
  [screens]="sheets design monitoring services projects git platform"
  [app]="screens sheets design monitoring services projects git platform"
)
engine=" platform git projects services monitoring "
widgets_re='^#[[:space:]]*include[[:space:]]*<(QtWidgets|QtSvg|QtSvgWidgets|QApplication|QWidget|QDialog|QFileDialog|QMessageBox|QStyle|QStyleFactory|QLabel|QMainWindow|QAbstractButton|QPushButton|QLayout|QGridLayout|QBoxLayout|QAbstractItemView|QListView|QMenu|QSystemTrayIcon)([/>])'

failures=0
report() {
  echo "$1" >&2
  failures=$((failures + 1))
}

check_file() { # file layer
  local file="$1" layer="$2" line target
  while IFS= read -r line; do
    if [[ "$line" =~ ^#[[:space:]]*include[[:space:]]*\"([a-z]+)/ ]]; then
      target="${BASH_REMATCH[1]}"
      [[ -v "allowed[$target]" ]] || continue
      if [[ "$target" != "$layer" && " ${allowed[$layer]} " != *" $target "* ]]; then
        report "${file#"$root"/}: $layer includes a header of $target: $line"
      fi
    elif [[ "$engine" == *" $layer "* && "$line" =~ $widgets_re ]]; then
      report "${file#"$root"/}: $layer builds without widgets: $line"
    fi
  done < "$file"
}

for base in src tests; do
  [[ -d "$root/$base" ]] || continue
  while IFS= read -r -d '' file; do
    rel="${file#"$root/$base"/}"
    layer="${rel%%/*}"
    [[ -v "allowed[$layer]" ]] || continue
    check_file "$file" "$layer"
  done < <(find "$root/$base" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if ((failures > 0)); then
  echo "$failures include(s) point up a layer" >&2
  exit 1
fi
echo "includes follow the layers"
