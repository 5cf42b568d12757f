# bash completion for tessmark(1)

# The value of --data (STREAM=FILE[,FILE...]) or --blob (STREAM=FILE) in
# $cur: the stream's name is the user's to type; the file after the '='
# (and after the last ',' of --data's list) is completed.
_tessmark_stream_files() {
    [[ $cur == *=* ]] || return
    local before=${cur%%=*}= files=${cur#*=}
    if [[ $1 == --data && $files == *,* ]]; then
        before+=${files%,*},
        files=${files##*,}
    fi
    cur=$files
    _filedir
    # Readline replaces only what follows the word's last break character
    # ('=' by default, see COMP_WORDBREAKS), so what stands before it is
    # already on the line and is not offered again.
    [[ $COMP_WORDBREAKS == *=* ]] && before=${before##*=}
    [[ -z $before ]] && return
    # Readline cannot tell a folder by the whole word: mark it here, and
    # leave the cursor after its '/'.
    local i
    for i in "${!COMPREPLY[@]}"; do
        if [[ -d ${COMPREPLY[i]} ]]; then
            COMPREPLY[i]+=/
            compopt -o nospace
        fi
        COMPREPLY[i]=$before${COMPREPLY[i]}
    done
    compopt +o filenames
}

_tessmark() {
    local cur prev words cword
    _init_completion -s || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            render | merge | check | blob) command=${words[i]}; break ;;
            --module) ((i++)) ;;
        esac
    done

    case $prev in
        --module)
            _filedir so
            return ;;
        --doc | -o | --output)
            _filedir
            return ;;
        --format)
            COMPREPLY=($(compgen -W 'text ansi json html' -- "$cur"))
            return ;;
        --color)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
            return ;;
        -j | --jobs)
            # merge: threads
            COMPREPLY=($(compgen -W "1 $(nproc 2>/dev/null)" -- "$cur"))
            return ;;
        --data | --blob)
            _tessmark_stream_files "$prev"
            return ;;
        --css)
            _filedir css
            return ;;
    esac

    local common="--module --strict --quiet --help --version"
    if [[ $cur == -* ]]; then
        case $command in
            render)
                COMPREPLY=($(compgen -W "$common --doc --caption --format --color -o --output
                    --css --data --blob" -- "$cur")) ;;
            # merge: the render options and its own
            merge)
                COMPREPLY=($(compgen -W "$common --doc --caption --format --color -o --output
                    --css --data --blob -j --jobs --no-progress" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "$common" -- "$cur")) ;;
        esac
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'render merge check blob' -- "$cur"))
        return
    fi
    _filedir
} && complete -F _tessmark tessmark
