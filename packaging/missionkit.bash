# bash completion for missionkit: its commands, each command's options, component types for
# `classes`, and level data files where a command takes a file. Commands and options are read from the
# program's own --help, so a command or option added to the program completes without a change here.

# The commands --help lists under "Subcommands:".
_missionkit_commands() {
  "$1" --help 2>/dev/null | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'
}

# The options of the program or of one command: "-h,--help" gives both names. With "values", those
# that take a value, each with the type name that follows it in the help (TEXT, INT, ...).
_missionkit_options() {
  local prog=$1 cmd=${2-} which=${3-}
  "$prog" ${cmd:+"$cmd"} --help 2>/dev/null |
    awk -v which="$which" '/^ +-/ {
      n = split($1, parts, ",")
      takes = ($2 ~ /^[A-Z][A-Z:]*$/)
      if (which == "values" && !takes) next
      for (i = 1; i <= n; i++)
        if (parts[i] ~ /^-/) print (which == "values" ? parts[i] " " $2 : parts[i])
    }'
}

# Directories and .json files (a game, a scene or a scenario); any file when `any` is given.
_missionkit_files() {
  local cur=$1 any=${2-} IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ -n $any ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.json' -- "$cur"))
  fi
}

_missionkit() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} prog=${COMP_WORDS[0]} cmd="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} != -* ]]; then
      cmd=${COMP_WORDS[i]}
      break
    fi
  done
  COMPREPLY=()
  if [[ -z $cmd ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$(_missionkit_options "$prog")" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_missionkit_commands "$prog")" -- "$cur"))
    fi
    return 0
  fi
  # The value of an option: a file for a text, nothing to offer for a number.
  local type
  if [[ $prev == -* ]]; then
    type=$(_missionkit_options "$prog" "$cmd" values | awk -v o="$prev" '$1 == o { print $2; exit }')
    if [[ -n $type ]]; then
      [[ $type == TEXT* ]] && _missionkit_files "$cur" any
      return 0
    fi
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_missionkit_options "$prog" "$cmd")" -- "$cur"))
    return 0
  fi
  case $cmd in
    # The listing's rows begin with the type's name; compgen -W expands its words, so names only.
    classes) COMPREPLY=($(compgen -W "$("$prog" classes 2>/dev/null | awk '$1 ~ /^[A-Za-z_][A-Za-z0-9_]*$/ { print $1 }')" -- "$cur")) ;;
    *) _missionkit_files "$cur" ;;
  esac
  return 0
}
complete -F _missionkit missionkit
