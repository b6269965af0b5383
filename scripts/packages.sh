# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Usage: ensure_packages NAME...
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (unattended upgrades on a fresh machine) is waited for, not failed on.
  local try
  for try in $(seq 1 90); do
    $sudo apt-get -o DPkg::Lock::Timeout=900 update -q && break
    echo "apt-get update failed (another apt run may hold its lock); trying again in 10 s"
    sleep 10
  done
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
}

# What every build needs.
BUILD_PACKAGES=(cmake ninja-build g++ make libcurl4-openssl-dev qt6-base-dev fonts-dejavu-core)
# What the programs read at run time: the device name lists of the Linux collectors.
RUNTIME_PACKAGES=(pci.ids usb.ids qt6-qpa-plugins)
# What the tests need besides.
TEST_PACKAGES=(libgtest-dev python3 python3-pyftpdlib python3-dbfread libreoffice-writer-nogui poppler-utils
  lintian systemd dpkg-dev file
  googletest g++-mingw-w64-x86-64-posix wine64 locales)
# What making the Debian packages needs besides (dpkg-shlibdeps for their Depends).
PACKAGE_PACKAGES=(dpkg-dev file)
