#!/usr/bin/env bash
# Plants one line at a time in a copy of the sources and checks the git door check's verdict.
# Usage: test-check-git-door.sh SOURCE_ROOT
set -euo pipefail
root="$1"
check="$root/scripts/check-git-door.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
copy="$work/copy"
mkdir -p "$copy"
cp -r "$root/src" "$copy/"

failures=0
# verdict file line: "pass" or "fail" expected for the copy with `line` added to `file`.
expect() {
  local verdict="$1" file="$2" line="$3" got
  mkdir -p "$(dirname "$copy/$file")"
  if [[ -e "$copy/$file" ]]; then cp "$copy/$file" "$work/kept"; else rm -f "$work/kept"; fi
  printf '%s\n' "$line" >> "$copy/$file"
  if bash "$check" "$copy" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [[ -e "$work/kept" ]]; then cp "$work/kept" "$copy/$file"; else rm -f "$copy/$file"; fi
  if [[ "$got" != "$verdict" ]]; then
    echo "expected $verdict, got $got: $file + $line" >&2
    failures=$((failures + 1))
  fi
}

expect pass src/git/GitSync.cpp '    co_await runGit({QStringLiteral("status")}, folder);'
expect pass src/sheets/snapshot/PeekSheet.cpp '    GitTooltip::attach(m_x, QStringLiteral("git log"), QStringLiteral("History"));'
expect pass src/git/GitTidy.cpp '    const quint64 n = QRandomGenerator::system()->generate64();'
expect pass src/git/GitTidy.cpp '    // git is started with QProcess nowhere: see GitRunner.'
expect fail src/git/GitSync.cpp '    QProcess::execute(QStringLiteral("git"), {QStringLiteral("gc")});'
expect fail src/git/GitSync.h '#include <QProcess>'
expect fail src/monitoring/HistoryUpkeep.cpp '    request.executable = GitService::gitExecutablePath();'
expect fail src/monitoring/HistoryUpkeep.cpp '    const auto outcome = co_await ChildProcess::run(std::move(request));'
expect fail src/git/GitEditions.cpp '    ChildProcess::start(std::move(request), std::move(done));'
expect fail src/services/FTPService.cpp '    co_await runCommand(QStringLiteral("/usr/bin/git"), {QStringLiteral("push")}, 5.0, {});'
expect fail src/services/FTPService.cpp '    co_await runCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd x && git push")}, 5.0, {});'
expect fail src/git/GitSnapshot.cpp '    const QString program = QStringLiteral("/usr/lib/git-core/git");'
expect fail src/git/GitTidy.cpp '    const char* tool = "git";'
expect fail src/git/GitTidy.cpp '    execvp("git", arguments);'
expect fail src/git/GitTidy.cpp '    posix_spawnp(&pid, program, nullptr, nullptr, arguments, environ);'
expect fail src/projects/ProjectStore.cpp '    std::system("git gc --auto");'
expect fail src/projects/ProjectStore.cpp '    ::system(command);'
expect fail src/projects/ProjectStore.cpp '    FILE* pipe = popen(command, "r");'
expect fail src/platform/Sleep.cpp '    if (fork() == 0) run();'
expect fail src/git/GitRunner.cpp '    co_await ChildProcess::run(gitRequest({}, {}, 1.0, {}));'

if ((failures > 0)); then
  exit 1
fi
echo "the git door check catches every planted launch"
