#!/bin/bash
# Drives the bash completion of tri2tec-check in a directory of meshes:
# checks the words it offers for what has been typed, then hands every root
# it offers to the real program, which must check each one clean.
# Usage: check_checker_completion.sh PROGRAM COMPLETION_FILE
set -u
program=$(realpath "$1") || exit 1
# shellcheck source=../../completion/tri2tec-check
source "$2" || exit 1
failures=0
fail() {
    printf 'FAILED: %s\n' "$*"
    failures=$((failures + 1))
}
# compopt works only while readline completes; here it has nothing to set.
compopt() { :; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tri2tec-check-completion-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

element=$'2\n0: 0 1 2 -1 -1 -1\n1: 0 2 3 -1 -1 -1\n'
node=$'4\n0: 0.0 0.0 1\n1: 2.5 0.0 1\n2: 2.5 1.25 1\n3: -0.1 1.0 1\n'
mkdir sub D.e
for root in plate 'my mesh' sub/inner; do
    printf '%s' "$element" >"$root.e"
    printf '%s' "$node" >"$root.n"
done
: >notes.txt

# What is offered for the last word TYPED after `tri2tec-check WORDS...`,
# one a line, sorted.
offered() {
    COMP_WORDS=(tri2tec-check "$@")
    COMP_CWORD=$#
    COMPREPLY=(stale)
    _tri2tec_check
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
lines() { ((${#@})) && printf '%s\n' "$@" | LC_ALL=C sort; }
check() {
    local -a typed=("${!1}")
    shift
    local got want
    got=$(offered "${typed[@]}")
    want=$(lines "$@")
    [[ $got == "$want" ]] || fail "after [${typed[*]}] offered [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}
t=(''); check t[@] plate 'my mesh' D.e/ sub/
t=(pl); check t[@] plate
t=(plate m); check t[@] 'my mesh'
t=(sub/); check t[@] sub/inner
t=(-); check t[@] --help --version --
t=(-- -); check t[@]
t=(x); check t[@]

# Every root offered, handed to the program as the shell would.
mapfile -t roots < <(offered '')
args=()
for root in "${roots[@]}"; do
    [[ $root == */ ]] || args+=("$root")
done
out=$("$program" "${args[@]}")
status=$?
# Each root checked clean; one that tri2tec needs quoted draws the one
# warning that says how to convert it.
summaries=$(grep -v ': warning: ' <<<"$out")
want=$(for root in "${args[@]}"; do
    if [[ $out == *"$root: warning: "* ]]; then
        printf '%s: 2 cells, 4 nodes: 0 errors, 1 warning\n' "$root"
    else
        printf '%s: 2 cells, 4 nodes: no defects\n' "$root"
    fi
done)
[[ $status == 0 && $summaries == "$want" ]] || fail "the program said [$out], status $status"

((failures == 0)) || exit 1
echo "offered words and checked roots as expected"
