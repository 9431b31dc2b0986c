#!/usr/bin/env bash
# Fails on any way to start git in the application's sources other than the door, the one launch of
# src/git/GitRunner.cpp that gives every run the same guard.
# Usage: check-git-door.sh SOURCE_ROOT   (the folder holding src/)
set -euo pipefail
root="$1"

door="src/git/GitRunner.cpp"
# The one file that starts processes with the system's own calls.
launcher="src/platform/ChildProcess.cpp"
# Files that may hand ChildProcess a request: the door, and the runner of the other tools (curl, expect).
requesters=" $door src/services/CommandRunner.cpp "
# Files that name git as a program without starting it, each with the lines that may: the credential step
# recognises git's own credential client and writes the helper command that git itself runs; the safety check
# looks for a git process working in a folder; the naming style called "git".
declare -A naming=(
  [src/git/CredentialChannel.cpp]='gitExecutablePath|gitCore|"/git"'
  [src/git/GitSafety.cpp]='comm\.readLine'
  [src/projects/SettingsChoices.cpp]='NamingStyle::git'
)

# Raw ways to start a process.
primitive_re='\bQProcess\b|\bstartDetached\b|\b(execl|execle|execlp|execv|execve|execvp|execvpe|fexecve|posix_spawnp?|popen|v?fork)[[:space:]]*\(|std::system[[:space:]]*\(|(^|[^A-Za-z0-9_:.>])::?system[[:space:]]*\(|(^|[^A-Za-z0-9_:.>])system[[:space:]]*\(|boost::process'
# A request or start of the process launcher.
request_re='ChildProcess::(Request|run|start|RunAwaitable)\b'
# Git named as a program: its path, its bare name, or the runner's path of it.
program_re='"([^"]*/)?git"|gitExecutablePath[[:space:]]*\('
# A shell command that runs git, in a file that starts a tool.
shell_re='"([^"]*[[:space:];&|(])?git[[:space:]][^"]*"'

failures=0
report() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# code_of LINE: sets `code` to the line without its // comment (a "//" inside a string keeps the rest of the line);
# empty for a comment line.
code_of() {
  code="$1"
  if [[ "$code" =~ ^[[:space:]]*(//|\*|/\*) ]]; then
    code=""
  elif [[ "$code" =~ ^(.*[^:\"])//[^\"]*$ ]]; then
    code="${BASH_REMATCH[1]}"
  fi
}

declare -A starts_tool=() # file -> whether it starts a tool
starts_a_tool() {
  local file="$1"
  if [[ ! -v "starts_tool[$file]" ]]; then
    starts_tool[$file]=false
    grep -qE "$request_re|runCommand[[:space:]]*\(" "$file" && starts_tool[$file]=true
  fi
  [[ "${starts_tool[$file]}" == true ]]
}

# One read of the sources: the lines any rule may concern, then each rule on them.
while IFS= read -r -d '' file && IFS=: read -r number raw; do
  rel="${file#"$root"/}"
  code_of "$raw"
  line="$code"
  [[ -n "$line" ]] || continue
  where="$rel:$number: $raw"
  if [[ "$rel" != "$launcher" && "$line" =~ $primitive_re ]]; then
    report "$where (starts a process without the launcher)"
  fi
  if [[ "$rel" != "$launcher" && "$requesters" != *" $rel "* && "$line" =~ $request_re ]]; then
    report "$where (a launch outside the git door and the tool runner)"
  fi
  if [[ "$rel" != "$door" && "$rel" != src/git/GitRunner.h && "$line" =~ $program_re ]]; then
    if [[ ! -v "naming[$rel]" ]] || ! [[ "$line" =~ ${naming[$rel]} ]]; then
      report "$where (names git as a program outside the door)"
    fi
  fi
  if [[ "$rel" != "$door" && "$line" =~ $shell_re ]] && starts_a_tool "$file"; then
    report "$where (a shell command with git in a file that starts a tool)"
  fi
done < <(grep -rnZE --include='*.h' --include='*.cpp' "$primitive_re|$request_re|$program_re|$shell_re" "$root/src" || true)

# The door itself launches in one place.
launches="$(grep -cE 'ChildProcess::(run|start)[[:space:]]*\(' "$root/$door" || true)"
if [[ "$launches" != 1 ]]; then
  report "$door: git starts in $launches places; the door is one launch"
fi

if ((failures > 0)); then
  echo "$failures way(s) to start git around the door" >&2
  exit 1
fi
echo "git starts only through the door"
