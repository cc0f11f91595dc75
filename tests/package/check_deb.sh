#!/usr/bin/env bash
# Checks a built Debian package of the desk without installing it. Usage: check_deb.sh DEB VERSION
#  - its name carries VERSION, its Depends name the libraries loaded at run time, its Recommends a
#    keyring, "Pref.ini" is its one conffile,
#  - lintian finds no error and no warning (overrides carry their reasons),
#  - every program, the sound module, "Pref.ini" (a link to /etc) and Resources/ are in the program
#    folder, and nothing else is on the PATH,
#  - the menu entry and the AppStream file validate,
#  - unpacked into a temporary root, Tavctl (through its /usr/bin link) reports VERSION, and Tavdesk
#    starts offscreen to its login page, reading the unpacked "Pref.ini" through the program folder's
#    link (its notice address points at an https listener of this check, trusted through its CaFile)
#    and finding Resources/.
# The desk runs in a home of this check's own.
set -euo pipefail
deb=$(realpath "$1")
version=$2
here=$(dirname "$(realpath "$0")")
source "$here/package_common.sh"
work=$(mktemp -d)
trap cleanup EXIT

for tool in lintian desktop-file-validate appstreamcli dpkg-deb python3 openssl; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

step "package $(basename "$deb")"
[[ $(basename "$deb") == tavdesk_${version}_*.deb ]] || fail "package name $(basename "$deb")"
dpkg-deb -f "$deb" Depends | tee "$work/depends"
for dep in libqt6gui6 libqt6multimedia6 fonts-nanum libsqlite3-0 libcurl4 libqt6keychain1 libsecret-1-0 libcups2; do
  grep -q "$dep" "$work/depends" || fail "Depends lacks $dep"
done
dpkg-deb -f "$deb" Recommends | grep -q gnome-keyring || fail "Recommends lacks a keyring"
[[ $(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) == /etc/tavdesk/Pref.ini ]] || fail "conffiles"

step "lintian"
lintian --fail-on error,warning --display-level '>=warning' --show-overrides "$deb" | tee "$work/lintian.log" ||
  fail "lintian reported errors or warnings"

step "unpack"
root="$work/root"
dpkg-deb -x "$deb" "$root"
programs="$root/usr/lib/tavdesk"
for f in Tavdesk Tavfloat Tavlogs Tavctl; do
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
use_private_home
grep -q '^EmergencyNoticeURL=https://' "$root/etc/tavdesk/Pref.ini" || fail "the installed notice address is not https"
# A listener for the notice address, so that the desk's start proves it read the unpacked Pref.ini.
start_notice_listener
sed -i -e "s|^EmergencyNoticeURL=.*|EmergencyNoticeURL=https://127.0.0.1:$notice_port/installed-notice.json|" \
  -e "s|^CaFile=.*|CaFile=$work/notice-ca.pem|" "$root/etc/tavdesk/Pref.ini"
grep -qx "CaFile=$work/notice-ca.pem" "$root/etc/tavdesk/Pref.ini" || fail "the unpacked Pref.ini has no CaFile line"
start_desk_until_shown "$root/usr/bin/Tavdesk"
for _ in $(seq 300); do
  grep -qs 'installed-notice.json' "$work/notice-requests" && break
  sleep 0.1
done
grep -qs 'installed-notice.json' "$work/notice-requests" || { cat "$work/desk.out"; fail "no notice request from the unpacked settings"; }
end_desk
echo "check_deb: all checks passed"
