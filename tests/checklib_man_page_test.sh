#!/usr/bin/env bash
# checklib(3) as a setter reads it, against the library as installed: the
# SYNOPSIS headers compile and declare what it says; every EXAMPLES display
# builds with the page's own pkg-config line and judges as a checker of its
# protocol must, and writes the judgemessage.txt line its comment promises
# ("// ... judgemessage.txt: LINE"), in UTF-8 as a reader reads it; every
# function the prose names renders with its own arguments; every verdict
# constant of the installed headers, CharSet and ShortString are described.
#   checklib_man_page_test.sh KIT_DIR BUILD_DIR
set -euo pipefail
kit=$1
build=$2
page=$kit/man/checklib.3
snippets=$kit/tests/doc_snippets.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
cd "$work"
mandoc -T utf8 -O width=400 "$page" > rendered.txt

python3 "$snippets" man-references "$page" rendered.txt
described=$(sed 's/.\x08//g' rendered.txt)
for name in $(grep -o 'VERDICT_[A-Z_]*' "$work/prefix/include/checklib/checklib/verdict_codes.h" |
  sort -u) checklib::CharSet checklib::ShortString checklib::BLANKS; do
  grep -q -- "$name" <<<"$described" || fail "the page does not describe $name"
done

python3 "$snippets" man-synopsis "$page" > synopsis.cc
# shellcheck disable=SC2046
c++ -fsyntax-only synopsis.cc $(pkg-config --cflags checklib) ||
  fail "the SYNOPSIS does not compile, or declares what the headers do not"

printf '7\n' > in.txt
printf '42\n' > answer.txt
printf '42\n' > right.txt
printf '41\n' > wrong.txt
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
for example in $(python3 "$snippets" man-examples "$page" rendered.txt .); do
  cp "$example" my_checker.cc
  # The page's own line.
  # shellcheck disable=SC2046
  c++ -o my_checker my_checker.cc $(pkg-config --cflags --libs checklib) ||
    fail "$example does not build as the page shows it"
  # The one-integer check under the protocol the example starts.
  case $(grep -o '[a-z]*Protocol()' my_checker.cc) in
    'icpcProtocol()')
      mkdir -p feedback
      [ "$(status ./my_checker in.txt answer.txt feedback < right.txt)" = 42 ] ||
        fail "$example: the right answer is not accepted"
      [ "$(status ./my_checker in.txt answer.txt feedback < wrong.txt)" = 43 ] ||
        fail "$example: the wrong answer is not rejected"
      promised=$(sed -n 's|^[[:space:]]*//.* judgemessage\.txt: ||p' my_checker.cc)
      if [ -n "$promised" ]; then
        [ "$(cat feedback/judgemessage.txt)" = "$promised" ] ||
          fail "$example: judgemessage.txt is \"$(cat feedback/judgemessage.txt)\", not \"$promised\""
      fi
      ;;
    'nativeProtocol()')
      [ "$(status ./my_checker in.txt right.txt answer.txt)" = 0 ] ||
        fail "$example: the right answer is not accepted"
      [ "$(status ./my_checker in.txt wrong.txt answer.txt)" = 1 ] ||
        fail "$example: the wrong answer is not rejected"
      ;;
    'cmsProtocol()')
      [ "$(./my_checker in.txt answer.txt right.txt 2>/dev/null)" = 1.0 ] ||
        fail "$example: the right answer does not score 1.0"
      [ "$(./my_checker in.txt answer.txt wrong.txt 2>/dev/null)" = 0.0 ] ||
        fail "$example: the wrong answer does not score 0.0"
      ;;
    *) fail "$example starts no single protocol this test knows" ;;
  esac
  echo "$example: built and judged"
done
echo "checklib(3): SYNOPSIS and EXAMPLES compile against the installed library"
