# bash completion for tessmark(1)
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
            # STREAM=FILE: complete the file after the '='.
            if [[ $cur == *=* ]]; then
                local stream=${cur%%=*}
                cur=${cur#*=}
                _filedir
                COMPREPLY=("${COMPREPLY[@]/#/$stream=}")
            fi
            return ;;
    esac

    local common="--module --strict --quiet --help --version"
    if [[ $cur == -* ]]; then
        case $command in
            render)
                COMPREPLY=($(compgen -W "$common --doc --caption --format --color -o --output
                    --data --blob" -- "$cur")) ;;
            # merge: the render options and its own
            merge)
                COMPREPLY=($(compgen -W "$common --doc --caption --format --color -o --output
                    --data --blob -j --jobs --no-progress" -- "$cur")) ;;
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
