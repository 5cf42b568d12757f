# Types a command line into an interactive zsh that has the tessmark
# completion, presses Tab, and prints what the terminal showed, then the
# command line as the completion left it, as "BUFFER<...>".
#   zsh -f complete.zsh SHARE_FOLDER WORKING_FOLDER LINE
zmodload zsh/zpty || exit 2
local share=$1 folder=$2 typed=$3
zpty shell zsh -f -i || exit 2
zpty -w shell "PS1='' PS2='' RPS1=''; unsetopt zle_bracketed_paste 2>/dev/null; cd ${(q)folder}"
zpty -w shell "fpath=(${(q)share} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no; LISTMAX=1000"
zpty -w shell "show-buffer() { zle -I; print -r -- \"BUFFER<\$BUFFER>\"; print -r -- ENDMARK; }"
zpty -w shell "zle -N show-buffer; bindkey '^T' show-buffer; print -r -- READY"
# The terminal echoes the line that prints READY, then prints it.
zpty -r -m shell out '*READY*' >/dev/null || exit 2
zpty -r -m shell out '*READY*' >/dev/null
# Tab completes; Ctrl-T shows the line as the completion left it.
zpty -n -w shell "$typed"$'\t\x14'
local output
zpty -r -m shell output '*ENDMARK*'
print -r -- "$output"
zpty -d shell
