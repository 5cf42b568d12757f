# Completes a command line with the tessmark bash completion as readline
# would call it, and prints each candidate on a line, then the options the
# completion set, as "options: ...".
#   bash --norc complete.bash COMPLETION_FILE WORKING_FOLDER LINE [WORDBREAKS]
# WORDBREAKS stands in for readline's COMP_WORDBREAKS, as a user may set it.
set -u
completion=$1
cd "$2" || exit 2
line=$3
source /usr/share/bash-completion/bash_completion || exit 2
source "$completion" || exit 2

# compopt works only inside a completion readline runs: note what is asked.
options=()
compopt() {
    local IFS=' '
    options+=("$*")
}

# Readline splits the line into words at blanks and at the break characters
# of COMP_WORDBREAKS, a run of break characters being a word of its own.
if [[ $# -ge 4 ]]; then
    COMP_WORDBREAKS=$4
else
    COMP_WORDBREAKS=${COMP_WORDBREAKS-$' \t\n"\'><=;|&(:'}
fi
COMP_LINE=$line
COMP_POINT=${#line}
COMP_WORDS=()
word=""
for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == [[:blank:]] ]]; then
        [[ -n $word ]] && COMP_WORDS+=("$word")
        word=""
    elif [[ $c != [[:blank:]] && $COMP_WORDBREAKS == *"$c"* ]]; then
        if [[ -n $word && $COMP_WORDBREAKS != *"${word: -1}"* ]]; then
            COMP_WORDS+=("$word")
            word=""
        fi
        word+=$c
    else
        if [[ -n $word && $COMP_WORDBREAKS == *"${word: -1}"* ]]; then
            COMP_WORDS+=("$word")
            word=""
        fi
        word+=$c
    fi
done
COMP_WORDS+=("$word") # the word being completed, empty after a blank
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))

_tessmark tessmark "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
for reply in "${COMPREPLY[@]}"; do
    printf '%s\n' "$reply"
done
IFS=' '
printf 'options: %s\n' "${options[*]}"
