#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing.
# Sourced by the other scripts; set TB_SKIP_DEPS=1 to skip the check.
tb_install_deps() {
  [ "${TB_SKIP_DEPS:-0}" = 1 ] && return 0
  local packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libspdlog-dev libfmt-dev zlib1g-dev libxxhash-dev libpng-dev libtomlplusplus-dev
    libsdl2-dev libasound2-dev libimgui-dev libcurl4-openssl-dev libssl-dev libsystemd-dev
    libcairo2-dev libpango1.0-dev fonts-liberation
    libfreetype-dev fonts-dejavu-core
    libvulkan-dev libvulkan-volk-dev mesa-vulkan-drivers vulkan-validationlayers spirv-tools glslang-tools glslang-dev
    libcpp-httplib-dev xvfb xauth imagemagick zenity xdg-user-dirs
    nlohmann-json3-dev libzip-dev
    libavcodec-dev
    xdotool
    libx11-dev libxrandr-dev
    libstb-dev
    libsqlite3-dev
    libtesseract-dev libleptonica-dev tesseract-ocr-eng
    python3
  )
  local missing=()
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
    return 1
  fi
  echo "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
