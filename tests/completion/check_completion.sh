#!/bin/bash
# shellcheck disable=SC2016 # the $ of the names is meant literally
# Drives the bash completion of tri2tec in a directory of meshes: checks the
# words it offers for what has been typed, then types each word it offers
# for an empty argument and runs the real program, which must read that very
# root name. Usage: check_completion.sh PROGRAM COMPLETION_FILE
set -u
program=$(realpath "$1") || exit 1
# shellcheck source=../../completion/tri2tec
source "$2" || exit 1
failures=0
fail() {
    printf 'FAILED: %s\n' "$*"
    failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tri2tec-completion-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

element=$'2\n0: 0 1 2 -1 -1 -1\n1: 0 2 3 -1 -1 -1\n'
node=$'4\n0: 0.0 0.0 1\n1: 2.5 0.0 1\n2: 2.5 1.25 1\n3: -0.1 1.0 1\n'
long=abcdefghijklmnopqrstuvwxyz01234 # 31 characters: the names would coincide
# Each root name (a mesh: X.e and X.n) and the word offered for it.
roots=(X 'b c' "it's" 'a$b' '3*m' 'q:r' ' lead' 'x"y' "o'k m" 'e!x' "'p" .hidden "$long")
words=(X "\"'b c'\"" "\"it's\"" 'a\$b' "\"'3*m'\"" q:r "\"' lead'\"" 'x\"y' "\"'o''k m'\""
    'e\!x' "\"'''p'\"" .hidden '')
for root in "${roots[@]}"; do
    printf '%s' "$element" >"$root.e"
    printf '%s' "$node" >"$root.n"
done
printf '%s' "$element" >Y.e # a root name whose node file is missing
mkdir D.e sub               # directories are never offered

# What is offered after `tri2tec TYPED`, one word a line, sorted.
offered() {
    COMP_LINE="tri2tec $1"
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=(tri2tec "$1")
    COMP_CWORD=1
    COMPREPLY=(stale)
    _tri2tec
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

lines() { ((${#@})) && printf '%s\n' "$@" | LC_ALL=C sort; }

# Typed, and what is offered.
check() {
    local typed=$1 got want
    shift
    got=$(offered "$typed")
    want=$(lines "$@")
    [[ $got == "$want" ]] || fail "after 'tri2tec $typed' offered [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
}
check '' X Y "\"'b c'\"" "\"it's\"" 'a\$b' "\"'3*m'\"" q:r "\"' lead'\"" 'x\"y' "\"'o''k m'\"" 'e\!x' \
    "\"'''p'\""
check X X
check b "\"'b c'\""   # the start of the name, the quotes to come
check "\"'b" "\"'b c'\""
check "\"'o''" "\"'o''k m'\""
check it "\"it's\""
check 'q:' r # the shell completes what follows the colon
check . .hidden
check Z
check 'X ' # a second argument, which tri2tec ignores
check "\"'b c'\" " 

# After an opening quote the word opens and closes with it (readline puts
# it in place of that quote), and the name stands in tri2tec's quotes of the
# other kind.
check "'" "'\"X\"'" "'\"Y\"'" "'\"b c\"'" "'\"it'\\''s\"'" "'\"a\$b\"'" "'\"3*m\"'" "'\"q:r\"'" \
    "'\" lead\"'" "'\"x\"\"y\"'" "'\"o'\\''k m\"'" "'\"e!x\"'" "'\"'\\''p\"'"
check "'b" "'\"b c\"'"
check "'\"o'\\''" "'\"o'\\''k m\"'"
check '"e' "\"'e\"\\!\"x'\""
check '"a' "\"'a\\\$b'\""
check '"x' "\"'x\\\"y'\""
check '"q:' "\"'q:r'\""

# Each word offered, typed as the shell reads it, names its root: as
# offered for a word begun with nothing, with an apostrophe and with a
# quotation mark.
for i in "${!roots[@]}"; do
    root=${roots[i]}
    [[ -n ${words[i]} ]] || continue
    for opening in '' "'" '"'; do
        _tri2tec_word_for "$root" "$opening" || fail "no word for '$root' after [$opening]"
        word=$_tri2tec_word
        [[ -n $opening || $word == "${words[i]}" ]] || fail "'$root': word $word, expected ${words[i]}"
        [[ ${word:0:1} == "$opening" || -z $opening ]] || fail "'$root': $word does not open with $opening"
        [[ ${word: -1} == "$opening" || -z $opening ]] || fail "'$root': $word does not close with $opening"
        eval "typed=($word)"
        rm -f "$root.tec"
        out=$("$program" "${typed[@]}" 2>&1)
        status=$?
        if ((status != 0)) || [[ $out != *"# of cells :           2"* ]]; then
            fail "tri2tec $word: status $status, $out"
        elif [[ ! -f "$root.tec" ]]; then
            fail "tri2tec $word wrote no '$root.tec'"
        fi
    done
done
out=$("$program" Y)
[[ $out == *"Y.n "*"DOES NOT EXIST!"* ]] || fail "tri2tec Y: $out"

((failures == 0))
