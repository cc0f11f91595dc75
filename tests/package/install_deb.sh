#!/usr/bin/env bash
# Installs a built Debian package of the desk for real with apt, uses it, and purges it again,
# leaving the machine as it was. Usage (as root): install_deb.sh DEB VERSION
#  - the program folder's "Pref.ini" is the link to /etc/tavdesk/Pref.ini,
#  - the installed Tavctl reports VERSION, the installed Tavdesk starts offscreen until its window
#    shows (in a home of this script's own; its notice address is a closed loopback port),
#  - `apt remove` keeps /etc/tavdesk and removes the programs, `apt purge` leaves none of its
#    files, and any package apt brought in for it is purged too.
set -euo pipefail
deb=$(realpath "$1")
version=$2
here=$(dirname "$(realpath "$0")")
source "$here/package_common.sh"
work=$(mktemp -d)
trap cleanup EXIT
[[ $(id -u) == 0 ]] || fail "installing needs root"
! dpkg-query -W tavdesk >/dev/null 2>&1 || fail "tavdesk is installed already; this check would remove it"

installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" {print $2}' | sort; }
installed_packages >"$work/packages-before"
purge_added() {
  installed_packages >"$work/packages-after"
  local added
  added=$(comm -13 "$work/packages-before" "$work/packages-after")
  if [[ -n $added ]]; then
    echo "purging what the install brought in: $added"
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null
  fi
}
cleanup_installed() {
  dpkg --purge tavdesk >/dev/null 2>&1 || true
  purge_added || true
  cleanup
}
trap cleanup_installed EXIT

step "install $(basename "$deb") with apt"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' >"$work/files"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt install"; }
[[ $(readlink /usr/lib/tavdesk/Pref.ini) == /etc/tavdesk/Pref.ini && -f /etc/tavdesk/Pref.ini ]] ||
  fail "the installed Pref.ini is not the link into /etc"
[[ -e /usr/share/applications/kr.tavelo.tavdesk.desktop ]] || fail "installed menu entry"

step "installed Tavctl"
[[ $(command -v Tavctl) == /usr/bin/Tavctl ]] || fail "Tavctl is not on the PATH"
[[ $(Tavctl version) == "$version" ]] || fail "installed Tavctl version: $(Tavctl version)"

step "installed Tavdesk"
# Nothing of the run may reach the platform's addresses: the notice goes to a closed loopback port.
sed -i 's|^EmergencyNoticeURL=.*|EmergencyNoticeURL=https://127.0.0.1:1/notice.json|' /etc/tavdesk/Pref.ini
use_private_home
start_desk_until_shown "$(command -v Tavdesk)"
end_desk

step "remove, then purge"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tavdesk >/dev/null
[[ -f /etc/tavdesk/Pref.ini && ! -e /usr/lib/tavdesk ]] || fail "remove: the settings stay, the programs go"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tavdesk >/dev/null
left=$(while read -r f; do
  if [[ -L $f ]] || [[ -e $f && ! -d $f ]]; then echo "$f"; fi
done <"$work/files")
[[ -z $left && ! -e /etc/tavdesk && ! -e /usr/lib/tavdesk && ! -e /usr/share/tavdesk ]] ||
  fail "left behind: $left"
purge_added
installed_packages >"$work/packages-after"
cmp -s "$work/packages-before" "$work/packages-after" || fail "the installed packages differ from before"
echo "install_deb: all checks passed"
