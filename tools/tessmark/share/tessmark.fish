# fish completion for tessmark(1)

function __tessmark_no_command
    not __fish_seen_subcommand_from render merge check blob
end

# The value of --data (STREAM=FILE[,FILE...], argument "list") or --blob
# (STREAM=FILE): the stream's name is the user's to type; the files after
# the '=' (and after the last ',' of a list) are completed, each offered
# with what comes before it.
function __tessmark_stream_files
    set -l token (commandline -ct)
    # In "--data=STREAM=FILE" fish completes what follows the option's '='.
    set token (string replace -r -- '^--[a-z]+=' '' $token)
    string match -q -- '*=*' $token; or return
    set -l head (string replace -r -- '=.*' '=' $token)
    set -l files (string replace -r -- '^[^=]*=' '' $token)
    if test "$argv[1]" = list; and string match -q -- '*,*' $files
        set head $head(string replace -r -- ',[^,]*$' ',' $files)
        set files (string replace -r -- '^.*,' '' $files)
    end
    for file in (__fish_complete_path $files)
        printf '%s%s\n' $head $file
    end
end

complete -c tessmark -f
complete -c tessmark -n __tessmark_no_command -a render -d 'resolve the mark-up of each FILE and print the output'
complete -c tessmark -n __tessmark_no_command -a merge -d 'resolve a TEMPLATE once per record of a RECORDS file'
complete -c tessmark -n __tessmark_no_command -a check -d 'tell whether each FILE is tagged text'
complete -c tessmark -n __tessmark_no_command -a blob -d 'write one source-data blob, one record per FILE'

# Common options, before or after the command.
complete -c tessmark -l module -r -F -d 'the module to load'
complete -c tessmark -l strict -d 'any warning fails the run'
complete -c tessmark -l quiet -d 'do not print warnings'
complete -c tessmark -s h -l help -d 'show the help and exit'
complete -c tessmark -l version -d 'show the version and exit'

# Options of render, and of merge, which takes them too.
set -l render '__fish_seen_subcommand_from render merge'
complete -c tessmark -n $render -l doc -r -F -d "the host document's path"
complete -c tessmark -n $render -l caption -d 'render captions instead of values'
complete -c tessmark -n $render -l format -x -a 'text ansi json html' -d 'the output format'
complete -c tessmark -n $render -l color -x -a 'auto always never' -d 'when --format ansi colours'
complete -c tessmark -n $render -s o -l output -r -F -d 'write the output to FILE'
complete -c tessmark -n $render -l css -r -F -d 'the stylesheet of the HTML page'
complete -c tessmark -n $render -l data -x -a '(__tessmark_stream_files list)' -d 'source data of a stream: STREAM=FILE[,FILE...]'
complete -c tessmark -n $render -l blob -x -a '(__tessmark_stream_files)' -d 'a ready blob file for a stream: STREAM=FILE'

# Options of merge alone.
set -l merge '__fish_seen_subcommand_from merge'
complete -c tessmark -n $merge -s j -l jobs -x -d 'render on N threads (default: one per core)'
complete -c tessmark -n $merge -l no-progress -d 'show no progress line'

# The input files of every command.
complete -c tessmark -n '__fish_seen_subcommand_from render merge check blob' -F
