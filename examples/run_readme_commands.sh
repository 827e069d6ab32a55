#!/bin/sh
# Runs the README's commands for the C example exactly as printed: the ```sh example
# block that runs build/examples/check_document, in a fresh folder that holds
# what a built clone holds (build/tools, build/examples, schema), without the
# settings variables of the environment. What they print must be the ```text
# block that follows.
#
#   run_readme_commands.sh README.md BUILD_DIR SOURCE_DIR WORK_DIR
set -eu
readme=$1
build=$2
source=$3
work=$4

rm -rf "$work"
mkdir -p "$work/build"
ln -s "$build/tools" "$work/build/tools"
ln -s "$build/examples" "$work/build/examples"
ln -s "$source/schema" "$work/schema"

# Writes the commands to commands.sh and the text they print to expected.txt.
awk -v commands="$work/commands.sh" -v expected="$work/expected.txt" '
  /^```/ && !open { open = 1; kind = substr($0, 4); body = ""; next }
  /^```/ && open {
    open = 0
    if (state == 0 && kind == "sh example" && body ~ /build\/examples\/check_document/) {
      printf "%s", body > commands
      state = 1
    } else if (state == 1) {
      printf "%s", body > expected
      exit
    }
    next
  }
  open { body = body $0 "\n" }
' "$readme"
if [ ! -s "$work/commands.sh" ] || [ ! -s "$work/expected.txt" ]; then
  echo "no check_document commands and output in $readme" >&2
  exit 1
fi

cd "$work"
status=0
env -u CORVANE_CONFIG_DIR -u CORVANE_DATA_SOURCES sh -eu commands.sh >printed.txt || status=$?
if [ "$status" -ne 0 ] || ! cmp -s expected.txt printed.txt; then
  echo "the README's commands ended with status $status and printed:" >&2
  cat printed.txt >&2
  echo "where the README shows:" >&2
  cat expected.txt >&2
  exit 1
fi
