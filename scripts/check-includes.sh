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

check_line() { # file layer line
  local file="$1" layer="$2" line="$3" target
  if [[ "$line" =~ ^#[[:space:]]*include[[:space:]]*\"([a-z]+)/ ]]; then
    target="${BASH_REMATCH[1]}"
    [[ -v "allowed[$target]" ]] || return 0
    if [[ "$target" != "$layer" && " ${allowed[$layer]} " != *" $target "* ]]; then
      report "${file#"$root"/}: $layer includes a header of $target: $line"
    fi
  elif [[ "$engine" == *" $layer "* && "$line" =~ $widgets_re ]]; then
    report "${file#"$root"/}: $layer builds without widgets: $line"
  fi
}

# Only the include lines are read: one grep over every source file, "file:line" a row (-Z ends the file name with NUL).
for base in src tests; do
  [[ -d "$root/$base" ]] || continue
  while IFS= read -r -d '' file && IFS= read -r line; do
    rel="${file#"$root/$base"/}"
    layer="${rel%%/*}"
    [[ -v "allowed[$layer]" ]] || continue
    check_line "$file" "$layer" "$line"
  done < <(grep -rZE --include='*.h' --include='*.cpp' '^#[[:space:]]*include' "$root/$base" || true)
done

if ((failures > 0)); then
  echo "$failures include(s) point up a layer" >&2
  exit 1
fi
echo "includes follow the layers"
