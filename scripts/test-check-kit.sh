#!/usr/bin/env bash
# Plants one copy of a kit part at a time in a copy of the sources and checks the kit check's verdict.
# Usage: test-check-kit.sh SOURCE_ROOT
set -euo pipefail
root="$1"
check="$root/scripts/check-kit.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# verdict file text: "pass" or "fail" expected for the copy with `text` added to `file`.
expect() {
  local verdict="$1" file="$2" text="$3" copy="$work/copy" got
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -r "$root/src" "$copy/"
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$text" >> "$copy/$file"
  if bash "$check" "$copy" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [[ "$got" != "$verdict" ]]; then
    echo "expected $verdict, got $got: $file + $text" >&2
    failures=$((failures + 1))
  fi
}

expect pass src/screens/project/TimelineBars.cpp 'void f(QPainter& p) { paintRoundedBox(p, QRectF(0, 0, 8, 8), 4); }'
expect fail src/screens/project/TimelineBars.cpp 'void f(QPainter& p) { p.drawRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect fail src/app/SidebarRows.cpp 'void f() { QPainterPath shape; shape.addRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect pass src/design/NewPart.cpp 'void f(QPainter& p) { p.drawRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect pass src/app/SidebarRows.cpp '// not drawRoundedRect(rect, 4, 4) here'
expect fail src/screens/settings/SkillPane.cpp 'void f() { m_error = new TokenLabel(QString(), Palette::danger, Typography::caption); }'
expect fail src/sheets/cloud/BackupSheet.cpp 'void f() { m_saveError = wrappingText(QString(),
    Palette::danger, Typography::caption); }'
expect fail src/screens/dashboard/DashboardView.cpp 'void f() { auto* problemText = new QLabel(); problemText = new QLabel(Palette::danger); }'
expect pass src/sheets/review/SuggestedChangeDetailSheet.cpp 'void f() { auto* removed = new TokenLabel(QString(), Palette::danger, Typography::codeSmall); }'
expect pass src/screens/settings/SkillPane.cpp 'void f() { m_error = new ErrorLine(); }'
expect fail src/sheets/branches/BranchSheetParts.h 'class Toggle : public QAbstractButton { };'
expect fail src/screens/settings/SettingsControls.h 'class OnOffSwitch final : public QAbstractButton { };'
expect pass src/screens/project/TimelineView.cpp 'class SearchToggleButton : public QAbstractButton { };'
expect pass src/design/Switches.h 'class Toggle : public QAbstractButton { };'
expect fail src/sheets/review/SuggestChangeSheet.cpp 'void f() { auto* box = new QComboBox(); }'
expect fail src/screens/settings/SettingsControls.h '#include <QComboBox>'
expect pass src/screens/settings/SettingsControls.cpp '// a QComboBox would look stock here'
expect pass src/design/Picker.cpp 'void f() { QComboBox box; }'

if ((failures > 0)); then
  exit 1
fi
echo "the kit check catches every planted copy"
