# Reads a program's --help text (sourced by the checks beside it):
#   help_options TEXT    every option it names (-h, --port, ...), one a line
#   help_commands TEXT   every command word of its usage lines (read-all, check, ...)
#   help_subcommands TEXT COMMAND   the words after COMMAND in its usage lines (history: diff, ...)
#   help_valued TEXT     the options written with a value: "--port N", "--lang 1..5"

help_options() {
  { grep -oE '(^|[^A-Za-z0-9_-])--?[a-z][a-z0-9-]*' <<<"$1" || true; } | sed -E 's/^[^-]*//' | sort -u
}

# Usage lines: the one starting "usage:" and those after it that start with the program's
# name. Bracketed parts are optional options and operands; the first word that stays in lower
# case after the name is a command, the next one in lower case (if any) its subcommand.
usage_words() {
  awk '/^[Uu]sage:/ { inside = 1; sub(/^[Uu]sage:[ \t]*/, ""); prog = $1 }
       inside && $1 != prog { inside = 0 }
       inside { gsub(/\[[^]]*\]/, ""); n = 0
                for (i = 2; i <= NF; i++) if ($i ~ /^[a-z][a-z0-9-]*$/) { words[++n] = $i }
                if (n > 0) print words[1], (n > 1 ? words[2] : "") }' <<<"$1"
}

help_commands() {
  usage_words "$1" | awk '{ print $1 }' | sort -u
}

# help_subcommands TEXT COMMAND: the subcommands of COMMAND ("history diff", ...).
help_subcommands() {
  usage_words "$1" | awk -v c="$2" '$1 == c && $2 != "" { print $2 }' | sort -u
}

help_valued() {
  { grep -oE '(^|[^A-Za-z0-9_-])--?[a-z][a-z0-9-]* ([A-Z]+|[0-9]+\.\.[0-9]+)([^A-Za-z]|$)' <<<"$1" ||
      true; } |
    sed -E 's/^[^-]*//' | awk '{ print $1 }' | sort -u
}
