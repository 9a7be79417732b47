#!/usr/bin/env bash
# Fails when a source includes a folder above its own layer. The table is the layer picture of
# docs/ARCHITECTURE.md: each folder lists the app folders it may include (itself always).
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
[[ -d app ]] || { echo "no app folder under $root" >&2; exit 2; }

declare -A allowed=(
    [app/models]=""
    [app/platform]=""
    [app/utils]="app/models"
    [app/db]="app/utils app/models app/platform"
    [app/services]="app/db app/utils app/models app/platform"
    [app/ui]="app/services app/db app/utils app/models app/platform"
    [app/screens]="app/ui app/services app/db app/utils app/models app/platform"
    [app/shell]="app/screens app/ui app/services app/db app/utils app/models app/platform"
    [cli]="app/services app/db app/utils app/models app/platform"
    [host]="app/shell app/screens app/ui app/services app/db app/utils app/models app/platform"
)

# Sets `layer` to the folder (a key of the table) an included path belongs to.
layer_of() {
    case "$1" in
        app/*/*) local rest="${1#app/}"; layer="app/${rest%%/*}" ;;
        *) layer="${1%%/*}" ;;
    esac
}

failures=0
for folder in "${!allowed[@]}"; do
    [[ -d "$folder" ]] || continue
    while IFS=: read -r file line text; do
        [[ "$text" =~ \"([^\"]+)\" ]] || continue
        target="${BASH_REMATCH[1]}"
        layer_of "$target"
        [[ "$layer" == "$folder" ]] && continue
        if [[ " ${allowed[$folder]} " != *" $layer "* ]]; then
            echo "$file:$line: $folder may not include $target" >&2
            failures=$((failures + 1))
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|cli|host)/' \
                 --include='*.cpp' --include='*.h' "$folder" || true)
done

if ((failures > 0)); then
    echo "$failures include(s) point up the layers" >&2
    exit 1
fi
echo "layers: every include points down"
