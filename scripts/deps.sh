# Installs the Debian packages the project needs, asking dpkg first so a second run costs nothing.
# Usage: . scripts/deps.sh; qtn_ensure_packages PKG...
qtn_ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

QTN_BUILD_PACKAGES=(cmake g++ make pkg-config libwxgtk3.2-dev libssl-dev)
QTN_TEST_PACKAGES=(libgtest-dev xvfb xauth desktop-file-utils iproute2 util-linux python3 python3-zeroconf clang libclang-rt-14-dev)
