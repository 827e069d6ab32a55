#!/bin/sh
# Runs the README's commands for the C example exactly as printed: each ```sh example
# block, in order, in one fresh folder that holds what a built clone holds (build/ with the
# built tools and examples and the build's install script, examples/ and schema/ of the
# source), without the settings, pkg-config and library path variables of the environment.
# What each block prints must be the ```text example block that follows it (none: nothing).
# A block whose info string also holds the word SKIP is left out, with its text block.
#
#   run_readme_commands.sh README.md BUILD_DIR SOURCE_DIR WORK_DIR [SKIP]
set -eu
readme=$1
build=$2
source=$3
work=$4
skip=${5:-}

rm -rf "$work"
mkdir -p "$work/build"
ln -s "$build/tools" "$work/build/tools"
ln -s "$build/examples" "$work/build/examples"
ln -s "$build/cmake_install.cmake" "$work/build/cmake_install.cmake"
ln -s "$source/examples" "$work/examples"
ln -s "$source/schema" "$work/schema"

# Writes block N's commands to commands.N.sh and the text they print to expected.N.txt.
awk -v work="$work" -v skip="$skip" '
  /^```/ && !open { open = 1; kind = substr($0, 4); body = ""; next }
  /^```/ && open {
    open = 0
    words = split(kind, word, " ")
    if (word[1] == "sh" && word[2] == "example") {
      skipped = 0
      for (i = 3; i <= words; ++i) if (word[i] == skip) skipped = 1
      if (!skipped) {
        ++n
        printf "%s", body > (work "/commands." n ".sh")
        printf "" > (work "/expected." n ".txt")
      }
      after = 1
    } else if (after && kind == "text example") {
      if (!skipped) printf "%s", body > (work "/expected." n ".txt")
      after = 0
    } else {
      after = 0
    }
    next
  }
  open { body = body $0 "\n" }
' "$readme"
if [ ! -s "$work/commands.1.sh" ]; then
  echo "no example commands in $readme" >&2
  exit 1
fi

cd "$work"
n=1
while [ -f "commands.$n.sh" ]; do
  status=0
  env -u CORVANE_CONFIG_DIR -u CORVANE_DATA_SOURCES -u PKG_CONFIG_PATH -u LD_LIBRARY_PATH \
    sh -eu "commands.$n.sh" >"printed.$n.txt" || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "expected.$n.txt" "printed.$n.txt"; then
    echo "the README's commands:" >&2
    cat "commands.$n.sh" >&2
    echo "ended with status $status and printed:" >&2
    cat "printed.$n.txt" >&2
    echo "where the README shows:" >&2
    cat "expected.$n.txt" >&2
    exit 1
  fi
  n=$((n + 1))
done
