#!/usr/bin/env bash
# The Windows branches, checked on any machine: the system calls live in small files without Qt
# under app/platform/native/, compiled here for Windows with the MinGW cross compiler (syntax
# only, warnings as errors), and every file that includes <windows.h> defines NOMINMAX first, so
# that its min and max macros never break std::min and std::max (MinGW leaves them out for C++,
# the Windows SDK does not, so this one is read from the text).
# Usage: scripts/check_windows.sh [root]. Exits 77 when the cross compiler is missing (outside CI).
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
[[ -d app ]] || { echo "no app folder under $root" >&2; exit 2; }

problems=0

while IFS= read -r file; do
    windows_line=$(grep -n -m1 -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' "$file" | cut -d: -f1)
    nominmax_line=$(grep -n -m1 -E '^[[:space:]]*#[[:space:]]*define[[:space:]]+NOMINMAX' "$file" | cut -d: -f1 || true)
    if [[ -z "$nominmax_line" || "$nominmax_line" -gt "$windows_line" ]]; then
        echo "$file:$windows_line: <windows.h> without NOMINMAX defined before it"
        problems=$((problems + 1))
    fi
done < <(grep -rlE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' app cli host 2>/dev/null || true)

compiler=x86_64-w64-mingw32-g++
if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is missing (Debian package g++-mingw-w64-x86-64; scripts/setup.sh installs it)"
    if [[ "${CI:-}" == "true" ]]; then exit 1; fi
    exit 77
fi
shopt -s nullglob
sources=(app/platform/native/*.cpp)
((${#sources[@]})) || { echo "no sources under app/platform/native" >&2; exit 2; }
for file in "${sources[@]}"; do
    if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow \
        -Wold-style-cast -Werror -I. "$file"; then
        echo "$file: does not compile for Windows"
        problems=$((problems + 1))
    fi
done

if ((problems)); then
    echo "$problems problem(s) in the Windows branches"
    exit 1
fi
echo "Windows branches: ${#sources[@]} native file(s) compile, <windows.h> always after NOMINMAX"
