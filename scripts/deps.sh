# SPDX-License-Identifier: GPL-3.0-or-later
# Debian 12 packages the project needs; sourced by scripts/run and scripts/test.
# shellcheck shell=bash disable=SC2034

DUDUZOZ_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev
    libxcb1-dev libxcb-xfixes0-dev libgl-dev libavahi-client-dev
    fonts-nanum qt6-translations-l10n
)

DUDUZOZ_TEST_PACKAGES=(
    libgtest-dev
    xvfb openbox xdotool x11-utils trayer xclip
    poppler-utils imagemagick iproute2 util-linux python3
    cups cups-client
    dbus-daemon weston xwayland sway x11-xserver-utils fcitx5 fcitx5-hangul fcitx5-frontend-qt6
    pipewire-bin pipewire-pulse
    desktop-file-utils libglib2.0-bin
    xfce4-panel xfwm4 gnome-shell gnome-shell-extension-appindicator
    dpkg-dev file appstream
    at-spi2-core
)

# What scripts/package needs beyond the build.
DUDUZOZ_PACKAGE_PACKAGES=(
    dpkg-dev file lintian
)

# The fuzz build (scripts/fuzz, and the fuzz smoke tests of scripts/test).
DUDUZOZ_FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

# What scripts/bench needs beyond the build.
DUDUZOZ_BENCH_PACKAGES=(
    libbenchmark-dev libxcb-xtest0-dev xvfb openbox iproute2 util-linux dbus-daemon valgrind
)

# Installs those of the given packages that are not installed yet; does nothing when
# all are there, so it is cheap to call on every run.
duduzoz_install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" != ii* ]]; then
            missing+=("$pkg")
        fi
    done
    ((${#missing[@]})) || return 0

    local sudo=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "error: these packages are missing and sudo is not available to install them:" \
                "${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi

    echo "Installing: ${missing[*]}"
    if [[ -z "${DUDUZOZ_APT_UPDATED:-}" ]]; then
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
            { echo "error: apt-get update failed" >&2; return 1; }
        DUDUZOZ_APT_UPDATED=1
    fi
    # One package at a time after a failed batch, so the message names the culprit.
    if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        for pkg in "${missing[@]}"; do
            if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
                apt-get install -y -q --no-install-recommends "$pkg"; then
                echo "error: could not install package '$pkg'" >&2
                return 1
            fi
        done
    fi
}
