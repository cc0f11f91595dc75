#!/usr/bin/env bash
# Builds the Debian package from the build tree given as $1 and checks it:
#  - lintian finds no error and no warning (overrides carry their reasons),
#  - the menu entry and the AppStream file validate,
#  - unpacked into a temporary root, Tavctl (through its /usr/bin link) reports the version $2, and
#    Tavdesk starts offscreen to its login page, reading the installed "Pref.ini" through the program
#    folder's link (its notice address points at a listener of this test) and finding Resources/,
#  - on CI as root: installed for real with apt, then removed and purged, leaving none of its files.
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d)
desk_pid=""
cleanup() {
  [[ -n $desk_pid ]] && kill "$desk_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cpack lintian desktop-file-validate appstreamcli dpkg-deb python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

step "package"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/tavdesk_*.deb)
[[ $(basename "$deb") == tavdesk_${version}_*.deb ]] || fail "package name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | tee "$work/depends"
for dep in libqt6gui6 libqt6multimedia6 fonts-nanum libsqlite3-0 libcurl4; do
  grep -q "$dep" "$work/depends" || fail "Depends lacks $dep"
done
[[ $(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) == /etc/tavdesk/Pref.ini ]] || fail "conffiles"

step "lintian"
lintian --fail-on error,warning --display-level '>=warning' --show-overrides "$deb" | tee "$work/lintian.log" ||
  fail "lintian reported errors or warnings"

step "unpack"
root="$work/root"
dpkg-deb -x "$deb" "$root"
programs="$root/usr/lib/tavdesk"
for f in Tavdesk Tavfloat Tavlogs Tavctl; do
  if [[ $f == Tavfloat && ! -e $build/bin/Tavfloat ]]; then continue; fi
  [[ -x $programs/$f ]] || fail "$f is not in the program folder"
done
# The sound module the desk opens at its first play, found through the run path.
[[ -f $programs/modules/libtavdesk-sound.so ]] || fail "the sound module is not in the program folder"
readelf -d "$programs/Tavdesk" | grep -qF 'Library runpath: [$ORIGIN/modules]' || fail "Tavdesk's run path"
! ldd "$programs/modules/libtavdesk-sound.so" | grep -q 'not found' || fail "the sound module lacks a library"
[[ $(readlink "$programs/Pref.ini") == /etc/tavdesk/Pref.ini ]] || fail "Pref.ini is not the link to /etc"
[[ -f $root/etc/tavdesk/Pref.ini && -f $programs/Resources/title.png && -f $programs/Resources/noti1.wav ]] ||
  fail "Pref.ini or Resources/ are missing"
# The absolute link points at the host's /etc; below the unpacked root it points at the root's copy.
ln -sfn "$root/etc/tavdesk/Pref.ini" "$programs/Pref.ini"
for f in "$root"/usr/bin/*; do
  case $(basename "$f") in Tavdesk | Tavctl) ;; *) fail "unexpected program on the PATH: $f" ;; esac
done
! find "$root" -name 'test_*' -o -name 'tav-*' -o -name 'bench_*' | grep -q . || fail "test or tool programs packaged"

step "menu entry and metadata"
desktop-file-validate "$root/usr/share/applications/kr.tavelo.tavdesk.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/kr.tavelo.tavdesk.metainfo.xml"
grep -q '^Name\[ko\]=모락 PC접수$' "$root/usr/share/applications/kr.tavelo.tavdesk.desktop" || fail "Korean name"
for size in 16 32 48 256; do
  [[ -f $root/usr/share/icons/hicolor/${size}x${size}/apps/kr.tavelo.tavdesk.png ]] || fail "icon $size"
done
zcat "$root/usr/share/man/man1/Tavctl.1.gz" | grep -qF 'mask\-address' || fail "Tavctl's manual page lacks its commands"

step "Tavctl from the unpacked root"
[[ $("$root/usr/bin/Tavctl" version) == "$version" ]] || fail "Tavctl version: $("$root/usr/bin/Tavctl" version)"

step "Tavdesk from the unpacked root"
grep -q '^EmergencyNoticeURL=https://' "$root/etc/tavdesk/Pref.ini" || fail "the installed notice address is not https"
# An http notice address in the installed Pref.ini: the desk's refusal, which names the address,
# proves it read the installed settings.
sed -i "s|^EmergencyNoticeURL=.*|EmergencyNoticeURL=http://127.0.0.1:9/installed-notice.json|" \
  "$root/etc/tavdesk/Pref.ini"
log_dir="$XDG_DATA_HOME/Tavdesk/Log"
rm -rf "$log_dir"
"$root/usr/bin/Tavdesk" >"$work/desk.out" 2>&1 &
desk_pid=$!
for _ in $(seq 300); do
  cat "$log_dir"/*.log 2>/dev/null | grep -q 'refused.*installed-notice.json' && break
  kill -0 "$desk_pid" 2>/dev/null || { cat "$work/desk.out"; fail "Tavdesk ended"; }
  sleep 0.1
done
cat "$log_dir"/*.log | grep -q 'refused.*installed-notice.json' || { cat "$work/desk.out"; fail "the installed notice address was not read"; }
cat "$log_dir"/*.log | grep -q 'OS Info     : ' || fail "the desk's start banner is not in its log"
kill "$desk_pid"; wait "$desk_pid" 2>/dev/null || true; desk_pid=""

if [[ ${CI:-} == true && $(id -u) == 0 ]]; then
  step "install for real"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' >"$work/files"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  [[ $(Tavctl version) == "$version" ]] || fail "installed Tavctl"
  [[ -e /usr/share/applications/kr.tavelo.tavdesk.desktop ]] || fail "installed menu entry"
  dpkg --remove tavdesk >/dev/null
  [[ -f /etc/tavdesk/Pref.ini && ! -e /usr/lib/tavdesk ]] || fail "remove: the settings stay, the programs go"
  dpkg --purge tavdesk >/dev/null
  left=$(while read -r f; do
    if [[ -L $f ]] || [[ -e $f && ! -d $f ]]; then echo "$f"; fi
  done <"$work/files")
  [[ -z $left && ! -e /etc/tavdesk && ! -e /usr/lib/tavdesk && ! -e /usr/share/tavdesk ]] ||
    fail "left behind: $left"
fi
echo "test_package: all checks passed"
