#!/usr/bin/env bash
# Plants one include at a time in a copy of the sources and checks the layer check's verdict.
# Usage: test-check-includes.sh SOURCE_ROOT
set -euo pipefail
root="$1"
check="$root/scripts/check-includes.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# verdict file line: "pass" or "fail" expected for the copy with `line` added to `file`.
expect() {
  local verdict="$1" file="$2" line="$3" copy="$work/copy" got
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -r "$root/src" "$root/tests" "$copy/"
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$line" >> "$copy/$file"
  if bash "$check" "$copy" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [[ "$got" != "$verdict" ]]; then
    echo "expected $verdict, got $got: $file + $line" >&2
    failures=$((failures + 1))
  fi
}

expect pass src/git/GitRunner.cpp '#include "platform/ChildProcess.h"'
expect fail src/git/GitRunner.cpp '#include "services/AIService.h"'
expect fail src/git/GitStatus.h '#include "projects/ProjectStore.h"'
expect fail src/monitoring/FolderWatcher.cpp '#include "services/UserFacingMessage.h"'
expect fail src/services/AIService.cpp '#include "monitoring/FolderWatcher.h"'
expect fail src/platform/Sleep.cpp '#include "git/GitError.h"'
expect fail src/projects/ProjectStore.cpp '#include <QFileDialog>'
expect fail src/git/GitDiff.cpp '#include <QtWidgets/QWidget>'
expect fail src/design/AppContext.cpp '#include "sheets/snapshot/KelveSheet.h"'
expect fail src/sheets/review/Sheet.cpp '#include "screens/project/ProjectScreen.h"'
expect pass src/screens/project/Screen.cpp '#include "sheets/review/ReviewSheet.h"'
expect pass src/design/AppContext.cpp '#include <QWidget>'
expect fail tests/git/test_runner.cpp '#include "projects/AppSettings.h"'
expect pass tests/monitoring/test_folderwatcher.cpp '#include "support/GitFixture.h"'

if ((failures > 0)); then
  exit 1
fi
echo "the layer check catches every planted include"
