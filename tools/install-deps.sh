#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
# Usage: tools/install-deps.sh build|package|test
set -euo pipefail

build_packages=(
  g++ make cmake pkg-config zlib1g-dev libdeflate-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libbenchmark-dev libc-bin
  libstb-dev  # the tests read the previews' PNG files back with stb_image
  unifont  # the label font of preview's contact sheet
)
# What ./run package needs beyond the build: the Windows cross-build and the Debian tools.
package_packages=(
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev perl dpkg-dev file zip
)
test_packages=(
  clang-format clang libclang-rt-14-dev libfuzzer-14-dev perl libpalm-pdb-perl
  wine64 fonts-wine xvfb x11-apps netpbm xauth locales fonts-ipafont-gothic util-linux
  lintian groff-base unzip
  zsh fish  # to read the shell completions the package installs
)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 build|package|test" >&2; exit 2 ;;
esac

# The tests read the system's Japanese texts (error reasons) and run Wine in a Japanese and an
# English locale; Debian's locales package generates none of them by itself.
test_locales=(ja_JP en_US)

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
missing_locales=()
if [[ ${1:-build} == test ]]; then
  for locale_name in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "$locale_name.utf8" || missing_locales+=("$locale_name")
  done
fi
[[ ${#missing[@]} -eq 0 && ${#missing_locales[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "These packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
  fi
  for locale_name in "${missing_locales[@]}"; do
    echo "The $locale_name.UTF-8 locale is missing. Generate it with:" >&2
    echo "  sudo localedef -i $locale_name -f UTF-8 $locale_name.UTF-8" >&2
  done
  exit 1
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
for locale_name in "${missing_locales[@]}"; do
  echo "Generating the $locale_name.UTF-8 locale"
  localedef -i "$locale_name" -f UTF-8 "$locale_name.UTF-8"
done
