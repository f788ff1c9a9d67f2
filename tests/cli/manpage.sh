#!/usr/bin/env bash
# The manual page names every option the checker's --help names, and no option
# the checker no longer has; the help page names every one of them too.
#   manpage.sh CHECKER MANPAGE.scd HELPPAGE.html
set -euo pipefail
checker=$1
page=$2
helppage=$3

# Options as --help lists them: the lines that start with an option, up to the
# two blanks before its description.
help_options=$("$checker" --help | sed -n 's/^ \{2,6\}\(-[^ ].*\)$/\1/p' | sed 's/  .*//' |
  grep -oE '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' | tr -d ' ,' | sort -u)
# Options as the manual page lists them, each at the start of its entry:
# "*-s*, *--schema* _NAME_".
page_options=$(grep -E '^\*-' "$page" |
  grep -oE '\*--?[[:alnum:]][[:alnum:]-]*\*' | tr -d '*' | sort -u)

[[ -n $help_options ]] || { echo "--help lists no option"; exit 1; }
[[ -n $page_options ]] || { echo "the manual page lists no option"; exit 1; }

status=0
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
if [[ -n $missing ]]; then
  echo "Options of --help missing from $page:"; echo "$missing"; status=1
fi
stale=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [[ -n $stale ]]; then
  echo "Options in $page that --help does not know:"; echo "$stale"; status=1
fi
for option in $help_options; do
  if ! grep -qF -- "<code>$option" "$helppage" && ! grep -qF -- "<code>$option<" "$helppage"; then
    echo "Option $option of --help missing from $helppage"; status=1
  fi
done
[[ $status == 0 ]] && echo "$(echo "$help_options" | wc -l) options, all in the manual page and the help page"
exit $status
