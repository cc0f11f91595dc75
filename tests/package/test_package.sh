#!/usr/bin/env bash
# Builds the Debian package from the build tree given as $1 and checks it with check_deb.sh
# (lintian, metadata, the unpacked programs started). CI installs the package that scripts/package
# builds for real (install_deb.sh).
set -euo pipefail
build=$(realpath "$1")
version=$2
here=$(dirname "$(realpath "$0")")
source "$here/package_common.sh"
work=$(mktemp -d)
trap cleanup EXIT

command -v cpack >/dev/null || fail "cpack is missing (scripts/install-deps installs it)"
step "package"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
bash "$here/check_deb.sh" "$(ls "$work"/out/tavdesk_*.deb)" "$version"
echo "test_package: all checks passed"
