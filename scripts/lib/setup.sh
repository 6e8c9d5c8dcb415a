# shellcheck shell=bash
# The set-up that scripts/run, scripts/test and scripts/bench share. Source it, then call prepare.
# Everything it prints goes to standard error, so a script's own output can be piped.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() {
    printf 'quorvane: %s\n' "$*" >&2
    exit 1
}

missing_packages() {
    local package command
    while read -r package command; do
        [[ -z $package || $package == \#* ]] && continue
        [[ -n $command ]] && command -v "$command" >/dev/null && continue
        [[ $(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] && continue
        echo "$package"
    done <"$root/scripts/packages.txt"
}

install_packages() {
    [[ -n ${QUORVANE_SKIP_PACKAGES:-} ]] && return
    command -v apt-get >/dev/null ||
        fail "this system has no apt. Install the equivalents of scripts/packages.txt, then run again with" \
            "QUORVANE_SKIP_PACKAGES=1."

    local packages as_root=()
    mapfile -t packages < <(missing_packages)
    ((${#packages[@]} == 0)) && return
    if ((EUID != 0)); then
        command -v sudo >/dev/null || fail "root or sudo is needed to install: ${packages[*]}"
        as_root=(sudo)
    fi
    echo "Installing: ${packages[*]}"
    "${as_root[@]}" apt-get update -qq || fail "could not read the package lists."
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" ||
        fail "could not install: ${packages[*]}"
}

# prepare PRESET [TARGET...]: installs what is missing and builds what changed. A start that builds nothing prints
# nothing: the build's lines that say so, and the check it makes every time, are left out.
prepare() {
    local preset=$1
    shift
    {
        install_packages
        [[ -f $root/build/$preset/build.ninja ]] || cmake -S "$root" --preset "$preset"
        cmake --build "$root/build/$preset" ${1:+--target "$@"} |
            { grep --line-buffered -v -x -e '\[[0-9/]*\] Re-checking globbed directories\.\.\.' \
                -e 'ninja: no work to do\.' || true; }
    } >&2
}
