#!/usr/bin/env bash
# scripts/setup against stand-ins for dpkg-query, id, sudo and apt-get: which
# packages each set asks for, and what happens without root and without sudo.
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A PATH holding only the tools setup may use, so that a real sudo or apt-get
# is never reached.
bin=$work/bin
mkdir "$bin"
for tool in bash env grep cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
cat >"$bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
# Installed: everything but the packages listed in $MISSING.
for m in $MISSING; do [ "${!#}" = "$m" ] && exit 1; done
printf 'install ok installed'
SH
cat >"$bin/id" <<'SH'
#!/usr/bin/env bash
echo "$FAKE_UID"
SH
cat >"$bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >>"$LOG"
SH
chmod +x "$bin"/dpkg-query "$bin"/id "$bin"/apt-get

# run <uid> <with sudo: 0/1> <missing packages> [setup arguments]; sets out, rc.
run() {
  local uid=$1 with_sudo=$2 missing=$3
  shift 3
  rm -f "$bin/sudo" "$work/log"
  if [ "$with_sudo" = 1 ]; then
    printf '#!/usr/bin/env bash\necho "sudo $*" >>"$LOG"\nshift\nexec "$@"\n' >"$bin/sudo"
    chmod +x "$bin/sudo"
  fi
  out=$(PATH=$bin FAKE_UID=$uid MISSING=$missing LOG=$work/log bash "$setup" "$@" 2>&1)
  rc=$?
  log=$(cat "$work/log" 2>/dev/null)
}

test_only="pulseaudio xvfb xauth xdotool openssl gnome-keyring"

# The run set names no part of the test rig; the test set adds it.
run 0 0 "mpv $test_only"
[ $rc -eq 0 ] || fail "run set as root: exit $rc"
grep -q -- "install -y --no-install-recommends mpv$" <<<"$log" || fail "run set installs: $log"
for p in $test_only; do
  grep -qw -- "$p" <<<"$log" && fail "run set installs $p"
done
run 0 0 "mpv $test_only" --test
grep -q -- "install -y --no-install-recommends mpv $test_only$" <<<"$log" \
  || fail "test set installs: $log"

# apt's own output is shown, not silenced.
grep -q -- "-qq\|-q " <<<"$log" && fail "apt-get runs quietly: $log"

# Nothing missing: silent, nothing installed.
run 1000 0 ""
[ $rc -eq 0 ] && [ -z "$out" ] && [ -z "$log" ] || fail "nothing missing: rc=$rc out=$out log=$log"

# Without root and without sudo: names the packages, installs nothing, fails.
run 1000 0 "mpv xvfb" --test
[ $rc -ne 0 ] || fail "without sudo: exit 0"
[ -z "$log" ] || fail "without sudo: ran $log"
grep -q "mpv xvfb" <<<"$out" || fail "without sudo: packages not named: $out"

# Not root, with sudo: apt-get goes through sudo.
run 1000 1 "mpv"
grep -q "^sudo DEBIAN_FRONTEND=noninteractive apt-get install" <<<"$log" \
  || fail "with sudo: $log"

[ $failures -eq 0 ] && echo "PASS" || exit 1
