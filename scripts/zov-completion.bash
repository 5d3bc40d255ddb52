# bash completion for zov: the command words and options (read from the
# program's own --help, so they stay true), title names from the data
# folder (through `zov titles`), folders for --data and demo, files for
# --png, --csv and the import file.

# The title names of the data folder the command line names (or the default
# one), one a line.
_zov_titles() {
  local data=() i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == --data ]]; then
      data=(--data "${COMP_WORDS[i + 1]/#\~/$HOME}")
    fi
  done
  zov titles --format csv "${data[@]}" 2>/dev/null | awk 'NR > 1 {
    if (substr($0, 1, 1) != "\"") { sub(/,.*/, ""); print; next }
    s = substr($0, 2); out = ""
    while ((i = index(s, "\"")) > 0) {
      if (substr(s, i + 1, 1) == "\"") { out = out substr(s, 1, i); s = substr(s, i + 2) }
      else { out = out substr(s, 1, i - 1); break }
    }
    print out
  }'
}

# The command words of `zov --help`, or the options of `zov WORD --help`.
_zov_help_words() {
  if [[ $1 == commands ]]; then
    zov --help 2>/dev/null | awk '/^$/ { sub_ = 0 } /^[A-Za-z]+:$/ { sub_ = ($0 ~ /^Subcommands:/) ; next } sub_ && $1 ~ /^[a-z]+$/ { print $1 }'
  else
    zov "$1" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u
  fi
}

_zov() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i word
  local commands
  commands=$(_zov_help_words commands)
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $command && $'\n'$commands$'\n' == *$'\n'$word$'\n'* ]]; then
      command=$word
    fi
  done
  COMPREPLY=()
  case $prev in
    --data) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --png | --csv) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --title | --overlay | --index)
      _zov_complete_titles "$cur"; return ;;
    --kind) COMPREPLY=($(compgen -W "T W M" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "csv json" -- "$cur")); return ;;
    --adapter) COMPREPLY=($(compgen -W "VGA EGA CGA HERC" -- "$cur")); return ;;
    --graphics) COMPREPLY=($(compgen -W "auto kitty sixel iterm2 text blocks" -- "$cur")); return ;;
    --drive | --printer | --date | --from | --to | --box | --reversal | --days | --average | --rsi | \
      --overbought | --momentum | --percent | --separator | --date-format | --decimal | --wpk-field | \
      --date-field | --price-field | --wpk | --name | --sector | --exchange | --nominal | \
      --reuters | --size | --last) return ;;
    --svg | --pdf) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    if [[ $command == title ]]; then
      COMPREPLY=($(compgen -W "--data --name --wpk --sector --index --exchange --nominal --reuters --yes" -- "$cur"))
    elif [[ -n $command ]]; then
      COMPREPLY=($(compgen -W "$(_zov_help_words "$command")" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "--data --help --version --terminal --window --no-mouse --drive --printer --graphics" -- "$cur"))
    fi
    return
  fi
  case $command in
    "") COMPREPLY=($(compgen -W "$commands HERC CGA EGA VGA" -- "$cur")) ;;
    export | report | chart | pnf) _zov_complete_titles "$cur" ;;
    title)
      # add, change or delete first; change and delete then take a title.
      local sub="" j
      for ((j = 1; j < COMP_CWORD; j++)); do
        case ${COMP_WORDS[j]} in add | change | delete) sub=${COMP_WORDS[j]} ;; esac
      done
      case $sub in
        "") COMPREPLY=($(compgen -W "add change delete" -- "$cur")) ;;
        change | delete) _zov_complete_titles "$cur" ;;
      esac ;;
    demo) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
    import) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
  esac
}

# Title names that begin with what is typed (names may hold blanks: each
# is offered with its blanks escaped).
_zov_complete_titles() {
  local typed=$1 name
  typed=${typed//\\/}
  typed=${typed#[\"\']}
  while IFS= read -r name; do
    [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done < <(_zov_titles)
}

complete -F _zov zov
