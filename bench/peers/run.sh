#!/usr/bin/env bash
# Compares gademo with general genetic-algorithm libraries on the same job, one
# process at a time, pinned to one CPU, in interleaved rounds; prints the tables.
#
#   bench/peers/run.sh [GADEMO]      GADEMO defaults to build/gademo
#
# The peer libraries are benchmark-only dependencies: this step installs the missing
# ones from Debian's packages (without recommended packages; sudo when not root), and
# nothing else in the project needs them. Environment: ROUNDS (5), CPU (auto = the
# last CPU this process may use, none, or a number), PEER_GENERATIONS (300),
# PEERS_BUILD (build-peers, where the peers are built and results.json is left).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/peers"
gademo="${1:-$root/build/gademo}"
[ -x "$gademo" ] || { echo "run.sh: $gademo is not an executable (build the project first)" >&2; exit 2; }
gademo="$(cd "$(dirname "$gademo")" && pwd)/$(basename "$gademo")"
out="${PEERS_BUILD:-$root/build-peers}"
mkdir -p "$out"

# 1. The peer libraries (GAlib, pagmo2, DEAP), when missing.
packages=(g++ libga-dev libpagmo-dev python3 python3-deap)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
  apt_get install -y --no-install-recommends "${missing[@]}" >"$out/apt.log" 2>&1 ||
    { apt_get update >>"$out/apt.log" 2>&1 && apt_get install -y --no-install-recommends "${missing[@]}" >>"$out/apt.log" 2>&1; } ||
    { echo "run.sh: could not install ${missing[*]} (see $out/apt.log)" >&2; exit 1; }
fi

# 2. The peers and the output yardstick, rebuilt when their source is newer.
build() {  # OUTPUT SOURCE COMPILER-ARGUMENTS...
  local output="$out/$1" source="$here/$2"
  shift 2
  if [ ! -x "$output" ] || [ "$source" -nt "$output" ]; then
    echo "building $(basename "$output")"
    g++ -std=c++17 -O2 -Wall -Wextra -o "$output" "$source" "$@"
  fi
}
build galib_peer galib_peer.cpp -lga
build pagmo_peer pagmo_peer.cpp -lpagmo
build progress_lines progress_lines.cpp

# 3. Measure, with Debian's interpreter, the one that sees python3-deap.
python=/usr/bin/python3
"$python" -c "import deap" || { echo "run.sh: $python does not import deap" >&2; exit 1; }
exec "$python" "$here/compare.py" --gademo "$gademo" --build "$out" --python "$python" \
  --rounds "${ROUNDS:-5}" --cpu "${CPU:-auto}" --peer-generations "${PEER_GENERATIONS:-300}"
