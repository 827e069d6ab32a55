#!/bin/sh
# scripts/demo and then scripts/test, as the README orders them, configure the build folder
# once: the second builds in the folder the first configured (a reconfiguration with other
# options would compile the whole tree again), and it builds with warnings as errors.
# Runs both scripts with cmake, ctest and dpkg-query replaced by stand-ins that note their
# calls, so nothing is installed or compiled.
#
#   configure_once_test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2

rm -rf "$work"
mkdir -p "$work/bin"
calls="$work/calls.txt"
: >"$calls"

# A configuration writes what a real one leaves behind for the scripts: build.ninja, the
# cache with the warnings setting, and a host that runs.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
case " $* " in *" -S "*) ;; *) exit 0 ;; esac
build=
werror=OFF
while [ $# -gt 0 ]; do
  case $1 in
    -B) build=$2; shift ;;
    -DCORVANE_WERROR=*) werror=${1#-DCORVANE_WERROR=} ;;
  esac
  shift
done
mkdir -p "$build/tools"
: >"$build/build.ninja"
echo "CORVANE_WERROR:BOOL=$werror" >"$build/CMakeCache.txt"
printf '#!/bin/sh\necho "corvane $*" >>"$CALLS"\n' >"$build/tools/corvane"
chmod +x "$build/tools/corvane"
STUB
printf '#!/bin/sh\necho "ctest $*" >>"$CALLS"\n' >"$work/bin/ctest"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/cmake" "$work/bin/ctest" "$work/bin/dpkg-query"

export CALLS="$calls" CORVANE_BUILD_DIR="$work/build" PATH="$work/bin:$PATH"
unset CORVANE_WERROR
"$source/scripts/demo" --dir "$work/demo" >/dev/null
"$source/scripts/test" >/dev/null

failed=0
configured=$(grep -c -- " -S " "$calls" || true)
if [ "$configured" -ne 1 ]; then
  echo "the build folder was configured $configured times, not once" >&2
  failed=1
fi
if ! grep -qx "CORVANE_WERROR:BOOL=ON" "$work/build/CMakeCache.txt"; then
  echo "scripts/test builds without warnings as errors" >&2
  failed=1
fi
for step in "corvane demo" "ctest"; do
  if ! grep -q "^$step" "$calls"; then
    echo "no \"$step\" was run" >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "calls:" >&2
  cat "$calls" >&2
fi
exit "$failed"
