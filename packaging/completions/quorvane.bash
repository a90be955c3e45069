# bash completion for quorvane and quorvane-build. Self-contained: it needs nothing from the
# bash-completion package, so it also works when sourced on its own.

# Offers host files for the current word: every file, or only those ending in .exe (any case).
_quorvane_files() {
    local cur=$1 pattern=$2 line
    compopt -o filenames 2>/dev/null
    while IFS= read -r line; do
        if [[ -z $pattern || -d $line || ${line,,} == $pattern ]]; then
            COMPREPLY+=("$line")
        fi
    done < <(compgen -f -- "$cur")
}

_quorvane_dirs() {
    compopt -o filenames 2>/dev/null
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$1")
}

# The options each mode takes (the launcher's option table decides; a test checks these lists
# against its --help): a run, then -l, -t, -x, -p and --export-lzh.
_quorvane_common='-h --help -V --version --code-page'
_quorvane_run_opts="$_quorvane_common --machine -C --work --env --ui --scale --script
    --transcript --memory --allow-run -l --list -t --test -x --extract -p --print --export-lzh --"
_quorvane_scan='--include --exclude --json -q --quiet -v --verbose --jobs --files-from --null --'
_quorvane_list_opts="$_quorvane_common $_quorvane_scan"
_quorvane_test_opts="$_quorvane_common $_quorvane_scan"
_quorvane_extract_opts="$_quorvane_common $_quorvane_scan --machine --env -o --output --here
    --overwrite --keep-going --keep-broken"
_quorvane_print_opts="$_quorvane_common --include --exclude --"
_quorvane_export_opts="$_quorvane_common --"

_quorvane() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        --ui) mapfile -t COMPREPLY < <(compgen -W 'gui tty script' -- "$cur"); return ;;
        --overwrite) mapfile -t COMPREPLY < <(compgen -W 'never all newer' -- "$cur"); return ;;
        --machine | -C | --work | -o | --output) _quorvane_dirs "$cur"; return ;;
        --script | --transcript | --files-from | --export-lzh) _quorvane_files "$cur" ""; return ;;
        --memory | --code-page | --scale | --jobs | --env | --include | --exclude) return ;;
    esac

    # The mode is the first mode flag before IMAGE; in a run the words after IMAGE are the
    # program's own command line.
    local i word mode=run image=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            -l | --list) mode=list ;;
            -t | --test) mode=test ;;
            -x | --extract) mode=extract ;;
            -p | --print) mode=print ;;
            --export-lzh) mode=export; ((i++)) ;;
            --machine | -C | --work | --ui | --script | --transcript | --memory | --code-page | \
                --scale | --env | -o | --output | --overwrite | --jobs | --include | --exclude | \
                --files-from) ((i++)) ;;
            --) image=next ;;
            -*) [[ $image == next ]] && image=$i ;;
            *) [[ $mode == run && ( -z $image || $image == next ) ]] && image=$i && break ;;
        esac
    done
    if [[ -n $image && $image != next && $mode == run ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-n -n- -c -c-' -- "$cur")
        return
    fi
    if [[ $cur == -* && $image != next ]]; then
        local options="_quorvane_${mode}_opts"
        mapfile -t COMPREPLY < <(compgen -W "${!options}" -- "$cur")
        return
    fi
    _quorvane_files "$cur" "*.exe"
}

_quorvane_build() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        --method) mapfile -t COMPREPLY < <(compgen -W 'lh5 lh6 lh7 lh0' -- "$cur"); return ;;
        -C) _quorvane_dirs "$cur"; return ;;
        --notice-file | -o | --output) _quorvane_files "$cur" ""; return ;;
        --caption | --label | --dir | --run | --notice | --attr-mode | -j | --jobs) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--method -C --notice --notice-file --caption
            --label --dir --run --auto-start --overwrite-all --check-word --attr-mode -o
            --output --lzh-only -j --jobs -q --quiet -v --verbose -h --help --version --' -- "$cur")
        return
    fi
    _quorvane_files "$cur" ""
}

complete -F _quorvane quorvane
complete -F _quorvane_build quorvane-build
