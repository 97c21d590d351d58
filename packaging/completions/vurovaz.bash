# bash completion for vurovaz; written by 'vurovaz completion bash' from the program's options
_vurovaz() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local command='' i options
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --lang) ((i++)) ;;
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  case $command in
    '')
      options='-h --help --version --lang -q --quiet'
      case $prev in
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -W 'convert check catalog inspect dump-scenario preview make-sample write-empty-db help' -- "$cur"))
        return
      fi
      ;;
    convert)
      options='-h --help --game --out --mode --files --jobs --strict --lang -q --quiet'
      case $prev in
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --out)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --mode)
          COMPREPLY=($(compgen -W '160x160-4bpp 160x160-8bpp 160x160-16bpp 320x320-4bpp 320x320-8bpp' -- "$cur"))
          return ;;
        --files)
          COMPREPLY=($(compgen -W 'all scenario images' -- "$cur"))
          return ;;
        --jobs)
          COMPREPLY=()
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=()
        return
      fi
      ;;
    check)
      options='-h --help --game --json --lang -q --quiet'
      case $prev in
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
      fi
      ;;
    catalog)
      options='-h --help --game --json --lang -q --quiet'
      case $prev in
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=()
        return
      fi
      ;;
    inspect)
      options='-h --help --json --game --lang -q --quiet'
      case $prev in
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
      fi
      ;;
    dump-scenario)
      options='-h --help --raw --json --images --game --lang -q --quiet'
      case $prev in
        --images)
          COMPREPLY=($(compgen -f -- "$cur"))
          return ;;
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
      fi
      ;;
    preview)
      options='-h --help --out --scale --sheet --game --lang -q --quiet'
      case $prev in
        --out)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --scale)
          COMPREPLY=()
          return ;;
        --sheet)
          COMPREPLY=($(compgen -f -- "$cur"))
          return ;;
        --game)
          COMPREPLY=($(compgen -d -- "$cur"))
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
      fi
      ;;
    make-sample)
      options='-h --help --pictures --scripts --force --lang -q --quiet'
      case $prev in
        --pictures)
          COMPREPLY=()
          return ;;
        --scripts)
          COMPREPLY=()
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
        return
      fi
      ;;
    write-empty-db)
      options='-h --help --name --type --creator --lang -q --quiet'
      case $prev in
        --name)
          COMPREPLY=()
          return ;;
        --type)
          COMPREPLY=()
          return ;;
        --creator)
          COMPREPLY=()
          return ;;
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
      fi
      ;;
    help)
      options='-h --help --lang -q --quiet'
      case $prev in
        --lang)
          COMPREPLY=($(compgen -W 'en ja' -- "$cur"))
          return ;;
      esac
      if [[ $cur != -* ]]; then
        COMPREPLY=($(compgen -W 'convert check catalog inspect dump-scenario preview make-sample write-empty-db help' -- "$cur"))
        return
      fi
      ;;
    *) options='' ;;
  esac
  COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -o filenames -F _vurovaz vurovaz
